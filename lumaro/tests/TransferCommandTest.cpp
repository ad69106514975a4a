#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lumaro/frmSelectExportData.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/Timers.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

class TransferCommandTest : public MainWindowTest {
protected:
    void TearDown() override {
        xfer::windows::unloadSelProfile();
        xfer::windows::unloadMappingCsv();
        xfer::windows::unloadMergeFile();
        MainWindowTest::TearDown();
    }
    // The profile window of the transfer a command opens, closed from its toolbar; its caption.
    void closeProfileWindow(QString* caption) {
        dialogs.onModal([caption](QDialog* d) {
            auto* profiles = qobject_cast<Sel_Profile*>(d);
            ASSERT_NE(profiles, nullptr);
            *caption = profiles->windowTitle();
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
        QString caption;
        closeProfileWindow(&caption);
        window->menuItem(c.command)->trigger();
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(window->TimerForEntry->isEnabled()) << c.command.toStdString();
        EXPECT_EQ(xfer::state().AddrConn.dataSource(), home.filePath(u"xfer.lmdb"_s));
    }

    QString caption;
    bool dialogHidden = false;
    dialogs.onModal([&](QDialog* d) {
        auto* range = qobject_cast<frmSelectExportData*>(d);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->windowTitle(), u"エクスポート対象データ選択"_s);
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
    EXPECT_EQ(xfer::state().ExportCondition, u" WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
