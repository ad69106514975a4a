/*
 * Drives the database creation command from the main window. If a book is open, the command first
 * asks yes/no whether to close it. It then asks for a file in the data folder and runs the
 * creation wizard modally. The book it makes is left closed, with db's connection string pointing
 * at it. An existing book with a password is extended only after its password prompt. A failure
 * before the wizard ends the command with no message and no file. The fixture's helpers pick
 * template nodes in the wizard, read the main list's column keys, and read a book's FIELD ids
 * through a connection of their own.
 */
#include "addressbook/BookDatabase.h"
#include "addressbook/DatabasePassword.h"
#include "addressbook/basCommon.h"
#include "lm_dbbuild/lm_dbbuildForm.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class CreateTest : public MainWindowTest {
protected:
    // Clicks template nodes of the wizard's tree, the first alone and the others with Ctrl.
    static void pick(lm_dbbuildForm* w, const QStringList& keys) {
        auto* templateTree = w->findChild<tree::TreeView*>(u"templateTree"_s);
        bool first = true;
        for (const QString& key : keys) {
            tree::Node* n = templateTree->node(key);
            templateTree->scrollToItem(n);
            // Ctrl on every click after the first adds to the selection instead of replacing it,
            // so all keys end up chosen. scrollToItem first makes the node's rectangle visible so
            // it can be clicked.
            QTest::mouseClick(templateTree->viewport(), Qt::LeftButton,
                              first ? Qt::NoModifier : Qt::ControlModifier,
                              templateTree->visualItemRect(n).center());
            first = false;
        }
    }
    // Column keys of the main list in display order, used to see where a new book's fields land.
    QStringList listKeys() const {
        QStringList out;
        for (int col = 0; col < window->lvListView->cols(); ++col) out << window->lvListView->colKey(col);
        return out;
    }
    // Reads the book file through its own connection, not the main window's. Ids are joined by
    // single blanks in DISP_SEQNO order.
    static QString fieldIds(const QString& path) {
        db::Connection c(basCommon::MakeConnectString(path));
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT FIELD_ID FROM FIELD ORDER BY DISP_SEQNO"_s); !rs.eof(); rs.moveNext())
            out << rs.text(u"FIELD_ID"_s);
        return out.join(u' ');
    }
    // The trailing slash matters because startFolder is compared with it as text.
    QString dataFolder() const { return home.filePath(u"lumaro/data/"_s); }
};

TEST_F(CreateTest, ABookMadeThroughTheWizardOpensWithItsFields) {
    window->OpenDatabase(makeBook(u"open.lmdb"_s));
    ASSERT_TRUE(bookOpen());
    const QString path = dataFolder() + u"顧客.lmdb"_s;
    dialogs.chooseFile(path);
    // The wizard is checked inside its modal run. By then the open book is already closed, and the
    // wizard carries the chosen path, the base connection string and the database password.
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<lm_dbbuildForm*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(bookOpen());  // closed before the save dialog
        EXPECT_EQ(w->DbFileName, path);
        EXPECT_EQ(w->BaseConnStr, window->base.ConnectionString);
        EXPECT_EQ(w->DbPassword, databasePassword());
        pick(w, {u"7"_s, u"27"_s, u"22"_s});  // NAME, MAIL1 and PHONE of the shipped templates
        auto* fields = w->findChild<grid::FlexGrid*>(u"fieldGrid"_s);
        w->findChild<QPushButton*>(u"useTemplatesButton"_s)->click();
        // With row 2, the last of the three template rows, selected, the added field ends up
        // fourth in the stored order.
        fields->selectRow(2);
        w->findChild<QPushButton*>(u"addFieldButton"_s)->click();
        const int row = fields->row();
        fields->setTextMatrix(row, 1, u"TEL_EXT"_s);
        fields->setTextMatrix(row, 2, u"内線"_s);
        fields->setTextMatrix(row, 4, u"6"_s);
        w->findChild<QPushButton*>(u"okButton"_s)->click();
        EXPECT_FALSE(w->isVisible());
    });
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();

    EXPECT_EQ(messages.texts(), QStringList{u"現在開かれているデータベースを閉じます。よろしいですか"_s});
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    const forms::FileDialogRequest& asked = dialogs.fileRequests().front();
    EXPECT_EQ(asked.title, u"データベース作成"_s);
    EXPECT_EQ(asked.startFolder, dataFolder());
    EXPECT_EQ(asked.filter, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"_s);
    EXPECT_EQ(dialogs.modalsShown(), 1);
    // The new book is made but not opened.
    EXPECT_FALSE(bookOpen());
    // Close stays disabled because the made book is not opened. Even so, db's connection string
    // already points at it and base's record source is TEMP_FIELD.
    EXPECT_FALSE(window->menuItem(u"mnuFileCloseDatabase"_s)->isEnabled());
    EXPECT_EQ(window->db.ConnectionString, basCommon::MakeConnectString(path));
    EXPECT_EQ(window->base.RecordSource, u"TEMP_FIELD"_s);
    EXPECT_EQ(fieldIds(path), u"NAME PHONE MAIL1 TEL_EXT"_s);

    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    const QStringList keys = listKeys();
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), u"ADDRESS_NO"_s);
    // The four field columns follow one another in the list, starting at NAME, in the order the
    // wizard stored them.
    const QStringList fieldKeys = keys.mid(keys.indexOf(u"NAME"_s), 4);
    EXPECT_EQ(fieldKeys, (QStringList{u"NAME"_s, u"PHONE"_s, u"MAIL1"_s, u"TEL_EXT"_s}));

    // The open command starts from the name chosen here.
    dialogs.chooseFile(QString());
    // The open command's dialog proposes the made book's path as its file name. The empty choice
    // set above cancels it.
    window->mnuFileOpenDatabase_Click();
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    EXPECT_EQ(dialogs.fileRequests().at(1).fileName, path);
}

// A name typed without .lmdb has it added before the wizard sees it, so the made book matches the
// open dialog's filter.
TEST_F(CreateTest, ANameTypedWithoutTheExtensionMakesABookTheOpenDialogLists) {
    QString asked;
    dialogs.chooseFile(dataFolder() + u"新規"_s);
    dialogs.onModal([&](QDialog* d) { asked = qobject_cast<lm_dbbuildForm*>(d)->DbFileName; });
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    EXPECT_EQ(asked, dataFolder() + u"新規.lmdb"_s);
    EXPECT_EQ(window->db.ConnectionString, basCommon::MakeConnectString(dataFolder() + u"新規.lmdb"_s));
}

// Answering No to the yes/no question ends the command before any file dialog and leaves the book
// open.
TEST_F(CreateTest, NoToTheQuestionKeepsTheBookOpen) {
    window->OpenDatabase(makeBook(u"open.lmdb"_s));
    messages.answer(forms::Answer::No);
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().at(0).buttons, forms::Buttons::YesNo);
    EXPECT_TRUE(bookOpen());
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
}

// Cancelling the save dialog after the question still leaves the book closed and shows no wizard.
// A second run with no book open asks nothing and goes straight to the dialog, so there are two
// file requests in all.
TEST_F(CreateTest, CancellingTheSaveDialogLeavesNoBook) {
    window->OpenDatabase(makeBook(u"open.lmdb"_s));
    dialogs.chooseFile(QString());
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    EXPECT_FALSE(bookOpen());
    EXPECT_FALSE(window->menuItem(u"mnuFileCloseDatabase"_s)->isEnabled());
    EXPECT_EQ(dialogs.modalsShown(), 0);

    messages.clear();
    dialogs.chooseFile(QString());
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();  // no book now: no question
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(dialogs.fileRequests().size(), 2);
}

// Cancelling the password prompt shows no wizard and leaves db's connection string empty. The
// right password opens the wizard over the already built tables with the book's fields loaded.
// Cancelling the wizard then keeps the file and its fields unchanged.
TEST_F(CreateTest, ABookWithAPasswordIsExtendedOnlyWithIt) {
    const QString path = makeBook(u"locked.lmdb"_s);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        basCommon::SetDbPassword(c, u"Himitsu"_s);
    }
    const QString before = fieldIds(path);

    dialogs.chooseFile(path);
    dialogs.onModal([](QDialog* prompt) { prompt->findChild<QPushButton*>(u"cancelButton"_s)->click(); });
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    EXPECT_EQ(dialogs.modalsShown(), 1);  // the prompt, no wizard
    EXPECT_TRUE(window->db.ConnectionString.isEmpty());

    dialogs.chooseFile(path);
    dialogs.onModal([](QDialog* prompt) {
        prompt->findChild<QLineEdit*>(u"passwordEdit"_s)->setText(u"Himitsu"_s);
        prompt->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    int loaded = -1;
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<lm_dbbuildForm*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->TablesBuilt);
        loaded = w->findChild<grid::FlexGrid*>(u"fieldGrid"_s)->rows();
        w->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    // The modal count is cumulative: the first prompt, then the second prompt and the wizard.
    EXPECT_EQ(dialogs.modalsShown(), 3);
    EXPECT_EQ(loaded, 7);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(QFile::exists(path));  // a book that was there is never deleted
    EXPECT_EQ(fieldIds(path), before);
    EXPECT_FALSE(bookOpen());
}

// With TEMP_FIELD dropped from the base connection, the command stops before the wizard, shows no
// message and makes no file.
TEST_F(CreateTest, AFailureOnTheWayEndsTheCommandSilently) {
    program::BaseConn->execute(u"DROP TABLE TEMP_FIELD"_s);
    const QString path = dataFolder() + u"new.lmdb"_s;
    dialogs.chooseFile(path);
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(dialogs.modalsShown(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
