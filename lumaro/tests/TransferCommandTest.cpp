#include "addressbook/basCommon.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"
#include "lumaro/frmSelectExportData.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/Timers.h"

#include <QAction>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

class TransferCommandTest : public MainWindowTest {
protected:
    xfer::TransferSession& session() { return window->transfer().session(); }
    void TearDown() override {
        session().windows.unloadSelProfile();
        session().windows.unloadMappingCsv();
        session().windows.unloadMergeFile();
        MainWindowTest::TearDown();
    }
    // The profile window of the transfer a command opens, closed from its toolbar; its caption and the
    // book the transfer works on.
    void closeProfileWindow(QString* caption, QString* book) {
        dialogs.onModal([this, caption, book](QDialog* d) {
            auto* profiles = qobject_cast<Sel_Profile*>(d);
            ASSERT_NE(profiles, nullptr);
            *caption = profiles->windowTitle();
            *book = session().AddrConn.dataSource();
            profiles->toolbarClick(u"close"_s);
        });
    }
};

// Import and merge open the transfer on the open book and list it again afterwards; export asks for the
// range first, and its dialog is gone while the transfer's windows show.
TEST_F(TransferCommandTest, TheCommandsOpenTheTransfer) {
    for (const char16_t* name : {u"mnuFileImport", u"mnuToolDbMerge", u"mnuFileExport"})
        EXPECT_FALSE(window->menuItem(QString::fromUtf16(name))->isEnabled());
    window->OpenDatabase(makeBook(u"xfer.lmdb"_s));

    const struct {
        QString command, caption;
    } cases[] = {{u"mnuFileImport"_s, u"インポート"_s}, {u"mnuToolDbMerge"_s, u"マージ"_s}};
    for (const auto& c : cases) {
        QString caption, book;
        closeProfileWindow(&caption, &book);
        window->menuItem(c.command)->trigger();
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(window->TimerForEntry->isEnabled()) << c.command.toStdString();
        EXPECT_EQ(book, home.filePath(u"xfer.lmdb"_s));
    }

    QString caption;
    bool dialogHidden = false;
    dialogs.onModal([&](QDialog* d) {
        auto* range = qobject_cast<frmSelectExportData*>(d);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->windowTitle(), u"エクスポート対象データ選択"_s);
        // Wide enough that the title bar shows the whole title beside its icon and buttons.
        const QFontMetrics metrics(range->font());
        EXPECT_GE(range->width(), metrics.horizontalAdvance(range->windowTitle()) + 3 * metrics.height());
        EXPECT_FALSE(range->selectedRecords->isEnabled());
        range->markedOnly->setChecked(true);
        dialogs.onModal([&, range](QDialog* p) {
            dialogHidden = !range->isVisible();
            caption = p->windowTitle();
            qobject_cast<Sel_Profile*>(p)->toolbarClick(u"close"_s);
        });
        range->okButton->click();
    });
    window->menuItem(u"mnuFileExport"_s)->trigger();
    EXPECT_EQ(caption, u"エクスポート"_s);
    EXPECT_TRUE(dialogHidden);
    EXPECT_EQ(session().ExportCondition.condNo, 0);
    EXPECT_EQ(session().ExportCondition.selectMode, 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Each option of the export range gives its condition set and mark mode, with the root, a plain folder
// or a condition set (folder 1, set 7) chosen in the tree; Cancel exports nothing.
TEST_F(TransferCommandTest, EachExportOptionGivesItsRange) {
    const QString path = makeBook(u"ranges.lmdb"_s);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '山', 7)"_s);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (2, 0, '箱', 0)"_s);
    }
    window->OpenDatabase(path);
    const struct {
        QString node;  // "0" root, "1" condition set 7, "2" plain folder
        QString option;
        int cond, mode;
    } cases[] = {
        {u"0"_s, u"allRecords"_s, 0, 0},     {u"0"_s, u"markedOnly"_s, 0, 2},      {u"0"_s, u"unmarkedOnly"_s, 0, 1},
        {u"2"_s, u"allRecords"_s, 0, 0},     {u"2"_s, u"unmarkedOnly"_s, 0, 1},    {u"1"_s, u"selectedRecords"_s, 7, 0},
        {u"1"_s, u"markedOnly"_s, 7, 2},     {u"1"_s, u"unmarkedOnly"_s, 7, 1},    {u"1"_s, u"allRecords"_s, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.node + u' ' + c.option).toStdString());
        window->NodeClick(window->tvTreeView->node(c.node));
        session().ExportCondition = {-1, -1};
        dialogs.onModal([&](QDialog* d) {
            auto* range = qobject_cast<frmSelectExportData*>(d);
            ASSERT_NE(range, nullptr);
            const bool condition = c.node == u"1"_s;
            EXPECT_EQ(range->selectedRecords->isEnabled(), condition);
            EXPECT_EQ(range->selectedRecords->isChecked(), condition);
            EXPECT_EQ(range->allRecords->isChecked(), !condition);
            range->findChild<QRadioButton*>(c.option)->setChecked(true);
            dialogs.onModal([](QDialog* p) { qobject_cast<Sel_Profile*>(p)->toolbarClick(u"close"_s); });
            range->okButton->click();
        });
        window->menuItem(u"mnuFileExport"_s)->trigger();
        EXPECT_EQ(session().ExportCondition.condNo, c.cond);
        EXPECT_EQ(session().ExportCondition.selectMode, c.mode);
    }
    session().ExportCondition = {-1, -1};
    dialogs.onModal([](QDialog* d) { d->findChild<QPushButton*>(u"cancelButton"_s)->click(); });
    window->menuItem(u"mnuFileExport"_s)->trigger();
    EXPECT_EQ(session().ExportCondition.condNo, -1);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
