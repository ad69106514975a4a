// Windows of the transfer's chain unloaded while frames of theirs still run: each way the chain unloads
// windows, through the real windows, with a nested event loop run after every step of the user.
#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Import_syudou.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_Tedou.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/tests/RunFixture.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class ChainLifetimeTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        QDir().mkpath(dir.filePath(u"lists"_s));
        addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
        addAddress(2, {{u"MAIL1"_s, u"a@x.jp"_s}});
    }

    // A profile of the kind ('I', 'M', 'E') with its stored mapping: MAIL1 the key of column 1, NAME1
    // on column 2.
    void addProfile(const QString& use) {
        book.execute(u"insert into profile values(1,'名簿',?,?)"_s, {xfer::kAppIdText, use});
        book.execute(u"update seqno set profile=1"_s);
        book.execute(u"insert into mapping values(1,'MAIL1',1,'1',-1,'1')"_s);
        book.execute(u"insert into mapping values(1,'NAME1',2,'2',0,'1')"_s);
    }
    // A source whose one record matches addresses 1 and 2: an import or a merge holds it back.
    QString heldSource() { return csv(u"lists/held.csv"_s, u"a@x.jp,甲\r\n"_s); }

    // What a nested event loop (a message box, a progress loop) does to deferred deletes. No window
    // whose frame is still running may go there.
    void nestedLoop() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QDialog>& w : running)
            EXPECT_FALSE(w.isNull()) << "a window of the chain deleted under its own frame";
    }
    // The next modal window driven by script, the nested loop run once the script is done: while it
    // runs, the window's modal frame and the frames of the windows that opened it are on the stack.
    template <typename W>
    void drive(std::function<void(W*)> script) {
        dialogs.onModal([this, script](QDialog* d) {
            W* w = qobject_cast<W*>(d);
            ASSERT_NE(w, nullptr) << d->objectName().toStdString();
            running.emplace_back(d);
            shown.emplace_back(d);
            script(w);
            nestedLoop();
            running.pop_back();
        });
    }
    // Still one of the session's windows (hidden, kept for the next transfer), not an unloaded one.
    bool kept(QDialog* w) {
        xfer::ChainWindows& c = session.windows;
        return (c.selProfileLoaded() && w == c.selProfile()) || (c.addProfileLoaded() && w == c.addProfile()) ||
               (c.mappingCsvLoaded() && w == c.mappingCsv()) || (c.mergeFileLoaded() && w == c.mergeFile()) ||
               (c.checkDataLoaded() && w == c.checkData());
    }
    static void press(QWidget* w, const QString& name) { w->findChild<QPushButton*>(name)->click(); }

    void runProfile() {
        drive<Sel_Profile>([](Sel_Profile* p) {
            p->profileList()->setCurrentIndex(0);
            p->toolbarClick(u"run"_s);
        });
    }
    // The mapping screen shows the stored mapping; the source chosen in the source window, then run.
    void chooseSourceAndRun(const QString& source) {
        drive<Mapping_csv>([](Mapping_csv* w) {
            press(w, u"fileSetupButton"_s);
            press(w, u"runButton"_s);
        });
        drive<Merge_file>([this, source](Merge_file* f) {
            dialogs.chooseFile(source);
            f->chooseFile(0);
            press(f, u"okButton"_s);
        });
        drive<Merge_progress>([](Merge_progress* w) {
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
        });
    }
    void writer() {
        drive<Save_to_file_progress_bar>([](Save_to_file_progress_bar* w) {
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
        });
    }
    // The screen's list saved to a file, then the screen closed (the question about its records
    // answered OK) by its button or by Escape.
    template <typename Screen>
    void saveListThenClose(QPushButton* Screen::*closeButton, bool escape) {
        drive<Screen>([this, closeButton, escape](Screen* s) {
            ASSERT_EQ(s->lists().heldRecords.rows(), 1);
            dialogs.chooseFile(dir.filePath(u"lists/saved.csv"_s));
            writer();
            s->saveButton->click();
            nestedLoop();
            messages.answer(forms::Answer::Ok);
            if (escape) QTest::keyClick(s, Qt::Key_Escape);
            else (s->*closeButton)->click();
            EXPECT_FALSE(s->isVisible());
        });
    }

    // A run whose record is held back, the manual screen's list saved, the screen closed.
    void heldListSavedThenClosed(xfer::TransferMode mode, bool escape) {
        const bool import = mode == xfer::ImportMode;
        addProfile(import ? u"I"_s : u"M"_s);
        runProfile();
        chooseSourceAndRun(heldSource());
        if (import) {
            saveListThenClose<Import_syudou>(&Import_syudou::closeButton, escape);
            mio.Data_Import(bookConn, baseConn);
        } else {
            saveListThenClose<Merge_Tedou>(&Merge_Tedou::okButton, escape);
            mio.Data_Merge(bookConn, baseConn);
        }
    }

    xfer::CatchRunJobs realRuns{[this](const xfer::RunJob& job) { xfer::startTransferRun(session, job); }};
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    std::vector<QPointer<QDialog>> running;  // windows whose script runs now
    std::vector<QPointer<QDialog>> shown;    // every window shown in the transfer
};

// Every way the chain unloads windows: after the transfer each window it unloaded is gone, deleted by
// the transfer's entry once no frame of it was left.
TEST_F(ChainLifetimeTest, NoWindowGoesWhileAFrameOfItRuns) {
    const struct {
        const char* name;
        std::function<void()> transfer;
    } cases[] = {
        {"import list saved, then 閉じる", [&] { heldListSavedThenClosed(xfer::ImportMode, false); }},
        {"import list saved, then Escape", [&] { heldListSavedThenClosed(xfer::ImportMode, true); }},
        {"merge list saved, then ＯＫ", [&] { heldListSavedThenClosed(xfer::MergeMode, false); }},
        {"export",
         [&] {
             addProfile(u"E"_s);
             runProfile();
             drive<Mapping_csv>([this](Mapping_csv* w) {
                 dialogs.chooseFile(dir.filePath(u"lists/out.csv"_s));
                 writer();
                 press(w, u"runButton"_s);
             });
             mio.Data_Export(bookConn, baseConn, 0, 0);
             EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"lists/out.csv"_s)));
         }},
        {"profile name window cancelled",
         [&] {
             drive<Sel_Profile>([](Sel_Profile* p) { p->toolbarClick(u"add"_s); });
             drive<Add_Profile>([](Add_Profile* a) { press(a, u"cancelButton"_s); });
             mio.Data_Import(bookConn, baseConn);
         }},
        {"profile altered, back to the profile window, closed there",
         [&] {
             addProfile(u"M"_s);
             drive<Sel_Profile>([](Sel_Profile* p) {
                 p->profileList()->setCurrentIndex(0);
                 p->toolbarClick(u"alter"_s);
             });
             drive<Add_Profile>([](Add_Profile* a) { press(a, u"nextButton"_s); });
             drive<Mapping_csv>([](Mapping_csv* w) { press(w, u"backButton"_s); });
             drive<Sel_Profile>([](Sel_Profile* p) { p->toolbarClick(u"close"_s); });
             mio.Data_Merge(bookConn, baseConn);
         }},
        {"mapping screen's 中止",
         [&] {
             addProfile(u"I"_s);
             runProfile();
             drive<Mapping_csv>([](Mapping_csv* w) { press(w, u"abortButton"_s); });
             mio.Data_Import(bookConn, baseConn);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book.execute(u"delete from mapping"_s);
        book.execute(u"delete from profile"_s);
        shown.clear();
        const int before = dialogs.modalsShown();
        c.transfer();
        EXPECT_GT(dialogs.modalsShown(), before);
        EXPECT_TRUE(running.empty());
        for (const QPointer<QDialog>& w : shown)
            EXPECT_TRUE(w.isNull() || kept(w)) << w->objectName().toStdString() << " unloaded but left";
    }
}

}  // namespace
