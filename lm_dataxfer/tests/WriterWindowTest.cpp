#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Import_syudou.h"
#include "lm_dataxfer/Merge_Tedou.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "lm_dataxfer/tests/ExportFixture.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/text/Cp932.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class WriterWindowTest : public ExportFixture {
protected:
    void TearDown() override {
        for (auto unload : {&xfer::ChainWindows::unloadAddProfile, &xfer::ChainWindows::unloadSelProfile,
                            &xfer::ChainWindows::unloadMappingCsv, &xfer::ChainWindows::unloadMergeFile,
                            &xfer::ChainWindows::unloadCheckData})
            (session.windows.*unload)();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExportFixture::TearDown();
    }
    // The next writer window: what it shows once its work is done.
    struct Seen {
        QString caption, recordsCaption, records, file;
        int maximum = -1, value = -1;
        bool stayedOpenOnReject = false;
    };
    void watchWriter(Seen& seen) {
        dialogs.onModal([&seen](QDialog* d) {
            auto* w = qobject_cast<Save_to_file_progress_bar*>(d);
            ASSERT_NE(w, nullptr);
            seen.caption = w->windowTitle();
            w->reject();  // no cancel command
            seen.stayedOpenOnReject = w->isVisible();
            ASSERT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
            seen.recordsCaption = w->recordsCaption->text();
            seen.records = w->recordsLabel->text();
            seen.file = w->fileLabel->text();
            seen.maximum = w->progressBar->maximum();
            seen.value = w->progressBar->value();
            EXPECT_FALSE(w->isVisible()) << "it closes itself";
        });
    }
    // The run window, then the manual screen, whose save command writes its list to path in the writer
    // window; the screen stays open until it is closed here.
    template <class Screen>
    void saveFromScreen(const QString& path, Seen& seen) {
        dialogs.onModal([](QDialog* d) {
            auto* w = qobject_cast<Merge_progress*>(d);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
        });
        dialogs.onModal([this, path, &seen](QDialog* d) {
            auto* screen = qobject_cast<Screen*>(d);
            ASSERT_NE(screen, nullptr);
            dialogs.chooseFile(path);
            watchWriter(seen);
            screen->saveButton->click();
            EXPECT_TRUE(screen->isVisible()) << "the screen stays open";
            screen->reject();
        });
    }
    // A merge whose one record matches two addresses, so that it is held on the merge screen, whose
    // list is then saved under `path`.
    void saveHeldMerge(const QString& path, Seen& seen) {
        addAddress(10, {{u"MAIL1"_s, u"d@x.jp"_s}});
        addAddress(11, {{u"MAIL1"_s, u"d@x.jp"_s}});
        saveFromScreen<Merge_Tedou>(path, seen);
        xfer::startTransferRun(session, job(xfer::MergeMode, {csv(u"m.csv"_s, u"mail,name,age\r\nd@x.jp,甲,1\r\n"_s)},
                                   {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s), mapped(u"AGE"_s)}));
    }
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

TEST_F(WriterWindowTest, TheExportRunsInTheWindow) {
    addAddress(2, {{u"NAME1"_s, u"山田"_s}});
    addAddress(1, {{u"NAME1"_s, u"川"_s}});
    session.AddrConnString = bookConn;
    const xfer::RunJob j = exportJob(u"w.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    Seen seen;
    watchWriter(seen);
    EXPECT_EQ(xfer::runExport(session, j), xfer::WriteOutcome::Written);
    EXPECT_EQ(seen.caption, u"エクスポート中"_s);
    EXPECT_TRUE(seen.stayedOpenOnReject);
    EXPECT_EQ(seen.recordsCaption, u"実行済み件数："_s);
    EXPECT_EQ(seen.records, u"2"_s);
    EXPECT_EQ(seen.file, j.exportPath);
    EXPECT_EQ(seen.maximum, 2);
    EXPECT_EQ(seen.value, 2);
    EXPECT_EQ(bytes(j.exportPath), text::toCp932(u"川\r\n山田\r\n"_s));
    EXPECT_EQ(messages.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(j.exportPath)});
}

// Each save names its own list: an import-list save closes the transfer's chain (the manual import
// screen stays), a merge-list save after it writes the merge list and closes nothing.
TEST_F(WriterWindowTest, EachSaveWritesItsOwnList) {
    xfer::open_connections(session, bookConn, baseConn);
    xfer::RowListModel importList, mergeList;
    importList.setColumnCount(4);
    importList.addRow({u"0"_s, u"重"_s, u"A"_s, u"B"_s});
    mergeList.setColumnCount(3);
    mergeList.addRow({u"未"_s, u"m"_s, u"5"_s});
    const auto loadChain = [this] {
        session.windows.selProfile();
        session.windows.addProfile();
        session.windows.mergeFile();
        session.windows.mappingCsv();
    };

    loadChain();
    Seen seen;
    watchWriter(seen);
    xfer::saveList(session, {xfer::ListSave::ImportList, &importList, 2, out.filePath(u"i.csv"_s)}, nullptr);
    EXPECT_EQ(seen.caption, u"エクスポート中"_s);
    EXPECT_EQ(seen.records, u"1"_s);
    EXPECT_EQ(seen.file, out.filePath(u"i.csv"_s));
    EXPECT_EQ(bytes(out.filePath(u"i.csv"_s)), QByteArray("A,B\r\n"));
    EXPECT_TRUE(session.ChainClosed);
    EXPECT_FALSE(session.windows.selProfileLoaded());
    EXPECT_FALSE(session.windows.addProfileLoaded());
    EXPECT_FALSE(session.windows.mergeFileLoaded());

    loadChain();
    session.ChainClosed = false;
    watchWriter(seen);
    xfer::saveList(session, {xfer::ListSave::MergeList, &mergeList, 1, out.filePath(u"m.csv"_s)}, nullptr);
    EXPECT_EQ(bytes(out.filePath(u"m.csv"_s)), QByteArray("m,5\r\n"));
    EXPECT_FALSE(session.ChainClosed);
    EXPECT_TRUE(session.windows.selProfileLoaded());
    EXPECT_TRUE(session.windows.addProfileLoaded());
    EXPECT_TRUE(session.windows.mergeFileLoaded());
    EXPECT_EQ(messages.texts().size(), 2);
}

// The manual screens' save commands, from the run start: the import screen's list (its source values),
// the merge screen's (the mapped values and the running number).
TEST_F(WriterWindowTest, TheManualScreensSaveTheirLists) {
    xfer::TransferSession& s = session;
    s.AddrConnString = bookConn;
    s.AddrConn.open(bookConn);
    Seen seen;
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString importPath = out.filePath(u"held.csv"_s);
    saveFromScreen<Import_syudou>(importPath, seen);
    xfer::startTransferRun(session, job(xfer::ImportMode, {csv(u"i.csv"_s, u"mail,name\r\na@x.jp,甲\r\nb@x.jp,乙\r\n"_s)},
                               {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}));
    EXPECT_EQ(seen.file, importPath);
    EXPECT_EQ(bytes(importPath), text::toCp932(u"a@x.jp,甲\r\n"_s));
    EXPECT_TRUE(session.ChainClosed);

    const QString mergePath = out.filePath(u"merge-list.csv"_s);
    saveHeldMerge(mergePath, seen);  // its addresses 10 and 11 stay clear of the 2 the import added
    EXPECT_EQ(seen.file, mergePath);
    EXPECT_EQ(bytes(mergePath), text::toCp932(u"d@x.jp,甲,1,1\r\n"_s));
}

// A workbook name typed into a list's dialog (which offers CSV and text) is kept as typed: the file
// the writer makes is that name.
TEST_F(WriterWindowTest, ATypedWorkbookNameIsKept) {
    office::testing::FakeOfficeScope office;
    xfer::TransferSession& s = session;
    s.AddrConnString = bookConn;
    s.AddrConn.open(bookConn);
    Seen seen;
    const QString path = out.filePath(u"list.xls"_s);
    saveHeldMerge(path, seen);
    EXPECT_EQ(seen.file, path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + u".csv"_s));
    ASSERT_TRUE(office.provider().app);
    ASSERT_EQ(office.provider().app->workbooks.size(), 1u);
    EXPECT_EQ(office.provider().app->workbooks[0]->sheetName, u"アドレス"_s);
}

// The whole road: the range, the profile, its stored mapping, the file, the writer window, the file.
TEST_F(WriterWindowTest, ExportThroughTheTransferWindows) {
    book.execute(u"insert into profile values(7,'宛名',?,'E')"_s, {xfer::kAppIdText});
    book.execute(u"insert into mapping values(7,'NAME1,NAME2',1,'1',-1,'0')"_s);
    book.execute(u"insert into mapping values(7,'MAIL1',2,'2',-1,'0')"_s);
    addAddress(1, {{u"NAME1"_s, u"山田"_s}, {u"NAME2"_s, u"太郎"_s}, {u"MAIL1"_s, u"t@x.jp"_s}});
    addAddress(2, {{u"NAME1"_s, u"川"_s}, {u"MAIL1"_s, u"k@x.jp"_s}});
    setMarks({2});
    const QString path = out.filePath(u"list.csv"_s);
    dialogs.onModal([](QDialog* d) {
        auto* p = qobject_cast<Sel_Profile*>(d);
        ASSERT_NE(p, nullptr);
        p->profileList()->setCurrentIndex(0);
        p->toolbarClick(u"run"_s);
    });
    dialogs.onModal([this, path](QDialog* d) {
        auto* w = qobject_cast<Mapping_csv*>(d);
        ASSERT_NE(w, nullptr);
        w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->setChecked(true);
        dialogs.chooseFile(path);
        w->findChild<QPushButton*>(u"runButton"_s)->click();
    });
    Seen seen;
    watchWriter(seen);
    mio.Data_Export(bookConn, baseConn, 0, 2);
    EXPECT_EQ(dialogs.modalsShown(), 3);
    EXPECT_EQ(bytes(path), text::toCp932(u"'姓 名','メール'\r\n川 ,k@x.jp\r\n"_s));
    EXPECT_EQ(messages.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(path)});
    EXPECT_FALSE(session.windows.selProfileLoaded());
    EXPECT_FALSE(session.windows.mappingCsvLoaded());
}

}  // namespace
