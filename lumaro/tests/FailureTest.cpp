// Books and condition sets that fail while the list is shown: one message, and a window that goes on.
#include "addressbook/basCommon.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString lastOpenFile() {
    return program::BaseConn->scalar(u"SELECT LAST_OPENFILE FROM SETENV WHERE ENV_CODE = '00000000'"_s).toString();
}

void addAddresses(const QString& path, int count) {
    db::Connection c(basCommon::MakeConnectString(path));
    for (int no = 1; no <= count; ++no) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, u"名前%1"_s.arg(no)});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
    }
}

// A book of 600 addresses whose ADDRESS rows sit on pages overwritten with garbage, while the header, the
// schema, the other tables and the key indexes (the count reads those) stay whole: the rows are written
// short first, then made long, so that the long rows move to pages at the end of the file.
QString makeDamagedBook(const QTemporaryDir& home, const QString& name) {
    testing_books::makeBook(home, name);
    const QString path = home.filePath(name);
    addAddresses(path, 600);
    const qint64 intact = QFileInfo(path).size();
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"UPDATE ADDRESS SET NOTE = ?"_s, {QString(300, u'備')});
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || QFile::exists(path + u"-wal"_s)) return {};
    const QByteArray header = file.read(100);
    const int pageSize = (static_cast<unsigned char>(header.at(16)) << 8) | static_cast<unsigned char>(header.at(17));
    QByteArray garbage(pageSize, '\0');
    for (int i = 0; i < pageSize; ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    for (qint64 at = intact; at + pageSize <= file.size(); at += pageSize) {
        file.seek(at);
        file.write(garbage);
    }
    return path;
}

// Paints the grid as the event loop would, with the reports the paints leave queued.
void paintList(frmMain& window) {
    for (int i = 0; i < 2; ++i) {
        window.lvListView->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

using FailureTest = MainWindowTest;

TEST_F(FailureTest, ADamagedBookGivesOneMessageAndIsNotOfferedAgain) {
    const QString damaged = makeDamagedBook(home, u"damaged.lmdb"_s);
    ASSERT_FALSE(damaged.isEmpty());

    dialogs.chooseFile(damaged);
    window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
    paintList(*window);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().front().startsWith(u"異常な状態が発生しました\n"_s));
    EXPECT_TRUE(bookOpen());
    EXPECT_EQ(window->lvListView->rows(), 600);  // the count still reads; the rows show empty
    EXPECT_TRUE(lastOpenFile().isEmpty());

    // The window goes on: 前回 does not offer the book, which closes, and another opens.
    messages.clear();
    window->menuItem(u"mnuFileBeforeDatabase"_s)->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"前回開かれたデータベースはありません"_s});
    EXPECT_FALSE(bookOpen());
    messages.clear();
    const QString good = makeBook(u"good.lmdb"_s);
    addAddresses(good, 3);
    window->OpenDatabase(good);
    paintList(*window);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(window->lvListView->rows(), 3);
    EXPECT_EQ(window->lvListView->textMatrix(2, 2), u"名前3"_s);
    EXPECT_EQ(lastOpenFile(), good);
}

TEST_F(FailureTest, AConditionSetWhoseStatementFailsLeavesTheListAsItWas) {
    const QString path = makeBook(u"cond.lmdb"_s);
    addAddresses(path, 3);
    {
        // A field the FIELD table knows and the address table lacks.
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO FIELD (FIELD_ID, FIELD_NAME, ATTR, IME, DISP_SEQNO) VALUES ('GHOST', '幽霊', 'T', '0', 99)"_s);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '壊れた条件', 5)"_s);
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                  u"VALUES (5, 1, 'GHOST', 'S', '1', 'x')"_s);
    }
    window->OpenDatabase(path);
    const QString allRows = window->addressList().recordSource();
    tree::Node* condition = window->tvTreeView->node(u"1"_s);
    ASSERT_NE(condition, nullptr);
    window->tvTreeView->selectNode(condition);
    window->NodeClick(condition);
    paintList(*window);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"異常な状態が発生しました\n"_s));
    EXPECT_TRUE(messages.texts().front().contains(u"GHOST"_s));
    EXPECT_EQ(window->addressList().recordSource(), allRows);
    EXPECT_EQ(window->db.RecordSource, allRows);
    EXPECT_EQ(window->lvListView->rows(), 3);
    EXPECT_EQ(window->lvListView->textMatrix(0, 2), u"名前1"_s);
    // The condition set can be changed, to mend it.
    EXPECT_TRUE(window->menuItem(u"mnuEditUpdateSelectCond"_s)->isEnabled());

    messages.clear();
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();  // a re-query after it lists again
    tree::Node* root = window->tvTreeView->node(u"0"_s);
    window->tvTreeView->selectNode(root);
    window->NodeClick(root);
    paintList(*window);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(window->lvListView->rows(), 3);
}

class DamagedCommandLineTest : public MainWindowTest {
protected:
    QString loadCommandLine() override {
        return makeDamagedBook(home, u"start.lmdb"_s);
    }
};

TEST_F(DamagedCommandLineTest, TheBookOpensWithOneMessage) {
    paintList(*window);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(lastOpenFile().isEmpty());
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_FALSE(bookOpen());
}

}  // namespace
