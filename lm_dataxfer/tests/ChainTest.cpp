/*
 * Drives the transfer chain of windows from end to end for import, merge and export: profile
 * choice, profile naming, the mapping screen, source choice and the run. Each test first queues
 * handlers with dialogs.onModal, and each handler acts on one modal window as the chain opens it.
 * The chain is then started with Data_Import, Data_Merge or Data_Export. Handlers must be queued
 * in the order the windows appear, and a handler queued inside another answers a window that the
 * outer one opens. The checks after the start call look at the session, the recorded run jobs, the
 * messages shown and the database rows.
 */
#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "lm_dataxfer/tests/ScriptedChain.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/testing/Typing.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/testing/CutCaptions.h"
#include "platform/grid/testing/DragRows.h"
#include "platform/text/Cp932.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Grid column indexes on the mapping screen. Column 0 shows the source heading and column 1 the
// mapped field names, as the checks below read them.
constexpr int kKeyColumn = 2;
constexpr int kMethodColumn = 3;

class Chain : public ScriptedChain {
protected:
    // Looks up a profile window toolbar button by its key, such as "add" or "run", and reports
    // whether it is enabled.
    static bool enabled(Sel_Profile* p, const char* key) { return p->toolButton(QString::fromLatin1(key))->isEnabled(); }
    // A merge profile 4 with its stored mapping (MAIL1 the key of column 1, NAME1 set when empty on
    // column 2), an address to merge into, and a source for it.
    QString mergeProfileWithSource() {
        addProfile(4, u"差し込み"_s, u"M"_s);
        c->execute(u"insert into mapping values(4,'MAIL1','1',1,-1,'0')"_s);
        c->execute(u"insert into mapping values(4,'NAME1','2',2,0,'0')"_s);
        c->execute(u"insert into address(address_no,mail1) values(1,'a@x.jp')"_s);
        c->execute(u"insert into address_info(address_no,mark,create_date) values(1,0,'2020/01/01')"_s);
        return write(u"lists/w.csv"_s, text::toCp932(u"mail,name\r\na@x.jp,甲\r\n"_s));
    }
    QVariant name1() { return c->scalar(u"select name1 from address where address_no=1"_s); }
    static QPushButton* runButton(Mapping_csv* w) { return w->findChild<QPushButton*>(u"runButton"_s); }
    // Rows chosen with Ctrl, then the grid clicked (which sets its buttons).
    static void selectRows(grid::FlexGrid* g, const QList<int>& rows) {
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Only the last chosen row is clicked, and only when the grid has a click handler. The
        // Ctrl-selected block stays selected, and the grid updates its buttons from that click.
        if (g->click && !rows.isEmpty()) g->click(rows.last(), 1);
    }
};

// The mapping grid's captions (キー設定, 設定方法 among them) show whole at the program's font, also after the
// user resizes a column and the key and method columns take their own widths again.
TEST_F(Chain, MappingCaptionsShowWhole) {
    // Opens the connections without starting a chain, so the mapping window can be fetched and
    // measured on its own.
    xfer::open_connections(session, bookConn, baseConn);
    grid::FlexGrid* g = session.windows.mappingCsv()->mappingGrid();
    // cutCaptions returns the captions that do not fit. An empty list means every caption shows
    // whole, and the label says which stage failed.
    const auto fits = [&](const char* when) {
        EXPECT_EQ(grid::testing::cutCaptions(*session.windows.mappingCsv()), QStringList()) << when;
    };
    fits("opened");
    // Simulates the user resizing column 0. After that the key and method columns must take their
    // own widths again and still fit.
    g->afterUserResize(0);
    fits("after a resize");
}

// Goes from an empty profile list, through a new profile and its mapping, to an import run, and
// checks what is stored and what job is started.
TEST_F(Chain, ImportThroughANewProfile) {
    addProfile(4, u"merge one"_s, u"M"_s);
    const QString csv = write(u"lists/list.csv"_s, text::toCp932(u"氏,名,メール\r\n山田,太郎,t@example.jp\r\n"_s));
    bool reached = false;
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"インポート"_s);
        // The window is for import, and the only profile present is a merge profile, so the list
        // is empty. With nothing chosen, alter, remove and run stay disabled.
        EXPECT_EQ(p->profileList()->count(), 0);  // the merge profile is not listed
        EXPECT_TRUE(enabled(p, "add"));
        EXPECT_TRUE(enabled(p, "close"));
        EXPECT_FALSE(enabled(p, "alter"));
        EXPECT_FALSE(enabled(p, "remove"));
        EXPECT_FALSE(enabled(p, "run"));
        p->toolButton(u"add"_s)->trigger();
    });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        EXPECT_EQ(a->windowTitle(), u"プロファイルの追加"_s);
        EXPECT_EQ(a->appNameCombo()->currentText(), xfer::kAppIdText);
        // The box takes what PROFILE.NAME holds (100 characters), so nothing typed is cut when stored.
        EXPECT_EQ(forms::lengthLimit(a->profileNameEdit()), 100);
        // Typing 110 characters into the name box leaves 100 of them, which is the box's length
        // limit.
        formstesting::typeText(a->profileNameEdit(), QString(110, u'名'));
        EXPECT_EQ(a->profileNameEdit()->text(), QString(100, u'名'));
        // The apostrophes check that the name is stored and read back whole. The NAME check after
        // the chain expects exactly this text.
        a->profileNameEdit()->setText(u"O'Brien's list"_s);
        QTest::keyClick(a->profileNameEdit(), Qt::Key_Return);  // Enter is next
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        reached = true;
        EXPECT_EQ(w->windowTitle(), u"マッピングの指定"_s);
        // The new profile takes the next number after profile 4, so it becomes 5.
        EXPECT_EQ(session.CurrentProfileNo, 5);
        // With no source chosen yet, the run button is disabled. The output button is hidden for
        // an import.
        EXPECT_FALSE(w->findChild<QPushButton*>(u"runButton"_s)->isEnabled());
        EXPECT_TRUE(w->findChild<QPushButton*>(u"outputButton"_s)->isHidden());
        chooseSource(csv);
        press(w, "fileSetupButton");
        grid::FlexGrid* g = w->mappingGrid();
        // The source file has three columns, 氏, 名 and メール, so the grid gets one row for each, with
        // the heading in column 0.
        ASSERT_EQ(g->rows(), 3);
        EXPECT_EQ(g->textMatrix(0, 0), u"氏"_s);
        EXPECT_TRUE(w->findChild<QPushButton*>(u"runButton"_s)->isEnabled());

        // Fields and grid rows are paired in selection order: field 0 goes to grid row 0 and field
        // 2 goes to grid row 2. Column 4 of the field list then holds "-1", which marks the field
        // as used.
        selectRows(w->fieldList(), {0, 2});  // 姓 and メール onto columns 1 and 3
        selectRows(g, {0, 2});
        press(w, "mapButton");
        EXPECT_EQ(g->textMatrix(0, 1), u"姓"_s);
        EXPECT_EQ(g->textMatrix(2, 1), u"メール"_s);
        EXPECT_EQ(w->fieldList()->textMatrix(0, 4), u"-1"_s);
        // Mapping the same field again, now to grid row 1, is refused with the already-used
        // message, and the cell stays empty.
        selectRows(w->fieldList(), {0});
        selectRows(g, {1});
        press(w, "mapButton");
        EXPECT_EQ(messages.texts(), QStringList{u"項目「姓」は既に使用されています。"_s});
        EXPECT_EQ(g->textMatrix(1, 1), QString());

        messages.clear();
        // No row is ticked as a key, so the run is refused. The window stays open and no job is
        // recorded.
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"キーは必須です。キーを入力してください。"_s});
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(runs.jobs().empty());
        // Nothing is stored while the run is refused.
        EXPECT_EQ(count(u"select count(*) from mapping where profile_no=5"_s), 0);

        // Ticking row 0's key column is all the run needs. The window then closes, and the job's
        // first mapping row carries the key as "-1".
        g->setChecked(0, kKeyColumn, true);
        press(w, "runButton");
        EXPECT_FALSE(w->isVisible());
    });
    mio.Data_Import(bookConn, baseConn);
    ASSERT_TRUE(reached);

    db::Recordset rs = c->query(u"select * from profile where profile_no=5"_s);
    EXPECT_EQ(rs.text(u"NAME"_s), u"O'Brien's list"_s);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"I"_s);
    // count returns the first value of its query. Here that is the profile counter in seqno, which
    // has moved on to 5.
    EXPECT_EQ(count(u"select profile from seqno"_s), 5);

    ASSERT_EQ(runs.jobs().size(), 1u);
    const xfer::RunJob& job = runs.jobs().front();
    EXPECT_EQ(job.mode, xfer::ImportMode);
    EXPECT_EQ(job.profileNo, 5);
    EXPECT_EQ(job.appId, xfer::kAppIdText);
    EXPECT_EQ(job.sources, QStringList{csv});
    // The error file name is fourteen digits followed by .CSV. Its path sits in the data folder
    // under the program folder, and the session holds the same name.
    EXPECT_TRUE(QRegularExpression(u"^\\d{14}\\.CSV$"_s).match(job.errorFileName).hasMatch()) << job.errorFileName.toStdString();
    EXPECT_EQ(job.errorFilePath, QDir(forms::programFolder()).filePath(u"data/"_s + job.errorFileName));
    EXPECT_TRUE(QFileInfo(QDir(forms::programFolder()).filePath(u"data"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(job.errorFilePath));  // made by the run, at its first rejected record
    EXPECT_EQ(session.ErrorFileName, job.errorFileName);
    ASSERT_EQ(job.mapping.size(), 3u);
    EXPECT_EQ(job.mapping[0].ids, u"NAME1"_s);
    EXPECT_EQ(job.mapping[0].key, u"-1"_s);
    EXPECT_EQ(job.mapping[2].ids, u"MAIL1"_s);
    EXPECT_EQ(job.fields.size(), 7u);
    // Stored once the run starts: every grid row, the column left unmapped with an empty id.
    EXPECT_EQ(count(u"select count(*) from mapping where profile_no=5"_s), 3);
    // count gives the seqno of the only row with an empty field id. That is 2, the second grid row
    // (名), which was never mapped.
    EXPECT_EQ(count(u"select seqno from mapping where profile_no=5 and field_id=''"_s), 2);
    EXPECT_EQ(count(u"select count(*) from mapping where profile_no=5 and is_key=true"_s), 1);
}

// A run takes its sources and their header flags from the session, as the source window left them when
// the user went on: a change to that window's list afterwards does not reach the run, and a run needs no
// source window at all.
TEST_F(Chain, ARunReadsItsSourcesFromTheSession) {
    // Each case below changes what the source window holds after the user goes on. Every job must
    // still carry only the chosen file, together with that file's header flag.
    const QString chosen = mergeProfileWithSource();
    const QString other = write(u"lists/other.csv"_s, text::toCp932(u"mail,name\r\nb@x.jp,乙\r\n"_s));
    const struct {
        const char* name;
        std::function<void(Mapping_csv*)> setSources;
    } cases[] = {
        {"the list changed after OK",
         [&](Mapping_csv* w) {
             chooseSource(chosen);
             press(w, "fileSetupButton");
             // The second argument is the file's name with its dot written as '#'. The job checks
             // at the end of the loop use the same form for both files.
             session.SourceFiles.setHasHeader(chosen, u"w#csv"_s, true);
             grid::FlexGrid* list = session.windows.mergeFile()->fileGrid();
             // Row 0 of the source window's list is overwritten with the other file, and a further
             // row is added. The job must ignore both changes.
             list->setTextMatrix(0, 1, other);
             list->setRows(list->rows() + 1);
             list->setTextMatrix(list->rows() - 1, 1, other + u"2"_s);
         }},
        {"no source window",
         [&](Mapping_csv*) {
             // Pending deleteLater calls are processed, so the source window is really destroyed
             // before the run starts. The session's paths and header flags are then the only
             // record of the source.
             session.windows.unloadMergeFile();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             session.SourcePaths = {chosen};
             session.SourceFiles.setHasHeader(chosen, u"w#csv"_s, true);
         }},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        // Jobs pile up across the cases, so each case checks the count against its own starting
        // point.
        const size_t before = runs.jobs().size();
        runProfile(0);
        dialogs.onModal([&](QDialog* d) {
            Mapping_csv* w = as<Mapping_csv>(d);
            // The merge profile's two stored mapping rows show as soon as the screen opens.
            ASSERT_EQ(w->mappingGrid()->rows(), 2);  // the stored mapping
            step.setSources(w);
            press(w, "runButton");
            EXPECT_FALSE(w->isVisible());
        });
        mio.Data_Merge(bookConn, baseConn);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        ASSERT_EQ(runs.jobs().size(), before + 1);
        const xfer::RunJob& job = runs.jobs().back();
        EXPECT_EQ(job.sources, QStringList{chosen});
        EXPECT_TRUE(job.headerFlags.hasHeader(chosen, u"w#csv"_s));
        EXPECT_FALSE(job.headerFlags.hasHeader(other, u"other#csv"_s));
    }
}

TEST_F(Chain, AFailedProfileInsertOpensNoMapping) {
    addProfile(3, u"old"_s, u"I"_s);
    // The counter is set back to 2, so the next number is 3, which the existing profile already
    // holds. The insert then fails.
    c->execute(u"update seqno set profile=2"_s);  // behind: the next number is taken
    dialogs.onModal([](QDialog* d) { as<Sel_Profile>(d)->toolbarClick(u"add"_s); });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        a->profileNameEdit()->setText(u"new"_s);
        press(a, "nextButton");
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(u"プロファイルを保存できませんでした。"_s));
        EXPECT_TRUE(a->isVisible());
        // Cancel ends the chain, so only the profile window and the name window are counted. No
        // window stays loaded and no mapping row is stored.
        press(a, "cancelButton");  // ends the transfer
    });
    mio.Data_Import(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_FALSE(session.windows.addProfileLoaded());
    EXPECT_FALSE(session.windows.selProfileLoaded());
    EXPECT_EQ(count(u"select count(*) from mapping"_s), 0);
}

TEST_F(Chain, DeleteAlterAndBack) {
    // Profile 1 belongs to the workbook application. The check after selecting it shows that
    // CurrentAppId follows the selected profile.
    addProfile(1, u"一"_s, u"M"_s, xfer::kAppIdWorkbook);
    addProfile(2, u"二"_s, u"M"_s);
    c->execute(u"insert into mapping values(1,'NAME1',1,'1',-1,'1')"_s);
    c->execute(u"insert into mapping values(2,'NAME1',1,'1',-1,'1')"_s);
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"マージ"_s);
        ASSERT_EQ(p->profileList()->count(), 2);
        // Remove with no profile selected only asks the user to choose one.
        p->toolbarClick(u"remove"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"プロファイルを選択してください。"_s});
        p->profileList()->setCurrentIndex(1);
        EXPECT_TRUE(enabled(p, "run"));
        EXPECT_EQ(session.CurrentProfileNo, 2);
        // The first remove is answered with Cancel and deletes nothing. The second remove, with no
        // answer set, deletes the profile.
        messages.answer(forms::Answer::Cancel);
        p->toolbarClick(u"remove"_s);
        EXPECT_EQ(count(u"select count(*) from profile"_s), 2);
        p->toolbarClick(u"remove"_s);  // OK this time
        EXPECT_EQ(count(u"select count(*) from profile"_s), 1);
        // Profile 2's mapping row goes with it, leaving only profile 1's. Run is disabled again
        // because nothing is selected.
        EXPECT_EQ(count(u"select count(*) from mapping"_s), 1);
        EXPECT_EQ(p->profileList()->count(), 1);
        EXPECT_FALSE(enabled(p, "run"));

        p->profileList()->setCurrentIndex(0);
        EXPECT_EQ(session.CurrentAppId, xfer::kAppIdWorkbook);
        p->toolbarClick(u"alter"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        EXPECT_EQ(a->windowTitle(), u"プロファイルの修正"_s);
        EXPECT_EQ(a->profileNameEdit()->text(), u"一"_s);
        EXPECT_EQ(a->appNameCombo()->currentText(), xfer::kAppIdWorkbook);
        a->profileNameEdit()->setText(u"a'b"_s);
        press(a, "nextButton");
    });
    // Back from the mapping screen reopens the profile window, which is closed next. That makes
    // four windows: profiles, name, mapping and profiles again.
    dialogs.onModal([&](QDialog* d) { press(as<Mapping_csv>(d), "backButton"); });  // back to the profiles
    dialogs.onModal([&](QDialog* d) { as<Sel_Profile>(d)->toolbarClick(u"close"_s); });
    mio.Data_Merge(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 4);
    db::Recordset rs = c->query(u"select * from profile where profile_no=1"_s);
    // The edited name is stored with its apostrophe. USE_TYPE stays M.
    EXPECT_EQ(rs.text(u"NAME"_s), u"a'b"_s);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"M"_s);
    EXPECT_FALSE(session.windows.selProfileLoaded());
    EXPECT_FALSE(session.windows.mappingCsvLoaded());
    EXPECT_TRUE(session.ChainClosed);
}

TEST_F(Chain, ExportAsksBeforeReplacingAFile) {
    addProfile(7, u"宛名"_s, u"E"_s);
    c->execute(u"insert into mapping values(7,'NAME1,NAME2',1,'1',-1,'0')"_s);
    c->execute(u"insert into mapping values(7,'MAIL1',2,'2',-1,'0')"_s);
    const QString old = write(u"lists/out.csv"_s, "old");
    // A folder named like a CSV file. Choosing it as the target is refused further down, because
    // there is no file to replace.
    const QString folder = dir.filePath(u"lists/folder.csv"_s);
    QDir().mkpath(folder);
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"エクスポート"_s);
        p->profileList()->setCurrentIndex(0);
        p->toolbarClick(u"run"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 2);
        EXPECT_EQ(g->textMatrix(0, 1), u"姓,名"_s);
        EXPECT_EQ(g->headerText(1), u"出力項目"_s);
        // For an export, column 0 (the source) is hidden and the map button is gone. Column 1
        // lists the fields to write out.
        EXPECT_TRUE(g->colHidden(0));
        EXPECT_TRUE(w->findChild<QPushButton*>(u"mapButton"_s)->isHidden());

        // Reordered, then the file choice cancelled: the screen stays, and the stored order too.
        selectRows(g, {1});
        press(w, "upButton");
        dialogs.chooseFile(QString());
        // Cancelling the file choice keeps the screen open. The reordered grid is not stored, so
        // seqno 1 still holds NAME1,NAME2.
        press(w, "runButton");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(c->scalar(u"select field_id from mapping where profile_no=7 and seqno=1"_s).toString(), u"NAME1,NAME2"_s);
        ASSERT_EQ(dialogs.fileRequests().size(), 1);
        // The file dialog is asked to filter for CSV and text files and to start in the lists
        // folder.
        EXPECT_EQ(dialogs.fileRequests()[0].filter, u"CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt"_s);
        EXPECT_EQ(dialogs.fileRequests()[0].startFolder, dir.filePath(u"lists"_s));

        dialogs.chooseFile(old);
        // Cancel is set as the answer before the overwrite question appears, so the existing file
        // is left in place.
        messages.answer(forms::Answer::Cancel);
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"指定したファイル'out.csv'が既に存在します、新いファイルを上書きしますか？"_s});
        EXPECT_TRUE(QFileInfo::exists(old));

        // A book the process has open (named as the export's kinds are): refused without the question, and
        // neither replaced nor opened, so the engine keeps its locks on it.
        const QString book = dir.filePath(u"lists/住所.csv"_s);
        // The connection stays open until the handler ends, so the book and its -shm companion
        // hold locks while the target is checked.
        const db::Connection held(testing_books::makeBook(dir, u"lists/住所.csv"_s));
        messages.clear();
        dialogs.chooseFile(book);
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"そのファイルは使用中です。"_s});
        EXPECT_TRUE(w->isVisible());
        EXPECT_GE(dbtesting::heldLocks(book), 1);
        EXPECT_GE(dbtesting::heldLocks(book + u"-shm"_s), 1);
        // A new connection still reads rows from FIELD, which shows the book was not overwritten.
        EXPECT_GT(db::Connection(db::makeConnectionString(book, u"pw"_s)).scalar(u"SELECT COUNT(*) FROM FIELD"_s).toInt(), 0);

        messages.clear();
        dialogs.chooseFile(folder);  // no file to replace
        press(w, "runButton");
        // Two messages come up for a folder, and the check expects the in-use refusal to be the
        // second.
        EXPECT_EQ(messages.texts().value(1), u"そのファイルは使用中です。"_s);
        EXPECT_TRUE(w->isVisible());

        // The earlier up move put MAIL1's row first. That is the order the job and the stored
        // mapping end up with.
        EXPECT_EQ(g->textMatrix(0, 1), u"メール"_s);
        w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->setChecked(true);
        dialogs.chooseFile(old);
        press(w, "runButton");
        EXPECT_TRUE(QFileInfo::exists(old));  // replaced only by the run's complete file
    });
    // The condition is cleared, so the job's condNo 0 and selectMode 2 come from the arguments
    // passed to Data_Export.
    session.ExportCondition = {};
    mio.Data_Export(bookConn, baseConn, 0, 2);
    ASSERT_EQ(runs.jobs().size(), 1u);
    const xfer::RunJob& job = runs.jobs().front();
    EXPECT_EQ(job.mode, xfer::ExportMode);
    EXPECT_EQ(job.exportPath, old);
    EXPECT_TRUE(job.showHeader);
    EXPECT_EQ(job.exportCondition.condNo, 0);
    EXPECT_EQ(job.exportCondition.selectMode, 2);
    ASSERT_EQ(job.mapping.size(), 2u);
    EXPECT_EQ(job.mapping[0].ids, u"MAIL1"_s);
    EXPECT_EQ(job.mapping[1].ids, u"NAME1,NAME2"_s);
    // The stored mapping follows the new order; the chain's windows are gone.
    EXPECT_EQ(c->scalar(u"select field_id from mapping where profile_no=7 and seqno=1"_s).toString(), u"MAIL1"_s);
    EXPECT_FALSE(session.windows.selProfileLoaded());
    EXPECT_FALSE(session.windows.mappingCsvLoaded());
}

// The export grid's rows are dragged, one or a selected block together; the export writes its columns
// in the grid's order, and the stored mapping keeps it.
TEST_F(Chain, ExportRowsAreDragged) {
    addProfile(7, u"宛名"_s, u"E"_s);
    const QStringList ids{u"NAME1"_s, u"NAME2"_s, u"MAIL1"_s, u"AGE"_s, u"NOTE"_s};
    for (int i = 0; i < int(ids.size()); ++i)
        c->execute(u"insert into mapping values(7,?,?,?,-1,'0')"_s, {ids[i], QString::number(i + 1), i + 1});
    c->execute(u"insert into address(address_no,name1,name2,mail1,age,note) values(1,'山','太','m@x.jp',30,'備')"_s);
    c->execute(u"insert into address_info(address_no,mark,create_date) values(1,0,'2020/01/01')"_s);
    const QString path = dir.filePath(u"lists/out.csv"_s);
    // While this object lives, each caught job is handed to startTransferRun. The export therefore
    // writes the file that is read at the end of the test.
    const xfer::CatchRunJobs realRuns([this](const xfer::RunJob& job) { xfer::startTransferRun(session, job); });

    runProfile(0);
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 5);
        // The grid's titles, and its field ids as the run takes them, one letter a row (姓名メ年備).
        auto order = [this, g] {
            const std::vector<xfer::MappingRow>& rows = session.mapping.rows;
            QString shown, held;
            for (int r = 0; r < g->rows(); ++r) shown += g->textMatrix(r, 1).left(1);
            for (size_t r = 0; r < rows.size(); ++r)
                held += rows[r].names.left(1) + (rows[r].ids == g->textMatrix(int(r), 4) ? QString() : u"?"_s);
            // When the two orders agree, only one is returned. Otherwise both are returned with "
            // / " between them, so a failed check shows the grid and the session side by side.
            return shown == held ? shown : shown + u" / "_s + held;
        };
        auto ctrlClick = [g](int row) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, grid::testing::rowPoint(*g, row));
        };
        struct Step {
            const char* what;
            QList<int> select;  // rows Ctrl-clicked first (none: the drag's press selects its row)
            int row, gap;
            QString order;
            QList<int> selected;
        };
        // Gap n means the point before row n, and gap 5 means the end. For example, the first step
        // drags 姓 from row 0 to gap 3: the order becomes 名メ姓年備 and 姓, now in row 2, stays
        // selected. The last step drops the block {1, 2} inside its own span, which leaves the
        // order unchanged.
        const QList<Step> steps{
            {"one row down", {}, 0, 3, u"名メ姓年備"_s, {2}},
            {"one row up", {}, 4, 1, u"名備メ姓年"_s, {1}},
            {"a block to the top", {2, 3}, 3, 0, u"メ姓名備年"_s, {0, 1}},
            {"the block to the end", {}, 0, 5, u"名備年メ姓"_s, {3, 4}},
            {"the block to the middle", {}, 4, 1, u"名メ姓備年"_s, {1, 2}},
            {"the block dropped on itself", {}, 1, 3, u"名メ姓備年"_s, {1, 2}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (!step.select.isEmpty()) {
                // A plain click selects the first row of the block. Ctrl-clicks then add the rest.
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, grid::testing::rowPoint(*g, step.select.first()));
                for (int r : step.select.mid(1)) ctrlClick(r);
            }
            grid::testing::dragRow(*g, step.row, grid::testing::gapPoint(*g, step.gap));
            EXPECT_EQ(order(), step.order);
            EXPECT_EQ(g->selectedRows(), step.selected);
        }
        // 上へ works on the dragged order as on any.
        press(w, "upButton");
        // Up moves the selected block (rows 1 and 2, メ and 姓) up by one row, ahead of 名.
        EXPECT_EQ(order(), u"メ姓名備年"_s);

        w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->setChecked(true);
        dialogs.chooseFile(path);
        press(w, "runButton");
    });
    dialogs.onModal([](QDialog* d) {
        auto* w = qobject_cast<Save_to_file_progress_bar*>(d);
        ASSERT_NE(w, nullptr);
        // Waits up to 20 seconds for the progress window to report an outcome. The handler returns
        // once the export has finished.
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
    });
    mio.Data_Export(bookConn, baseConn, 0, 0);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The header row quotes each title and the data row does not. The columns follow the dragged
    // order, so age comes last.
    EXPECT_EQ(written.readAll(), text::toCp932(u"'メール','姓','名','備考','年齢'\r\nm@x.jp,山,太,備,30\r\n"_s));
    QStringList stored;
    for (db::Recordset rs = c->query(u"select field_id,from_field_id,seqno from mapping where profile_no=7 order by seqno"_s);
         !rs.eof(); rs.moveNext())
        stored << rs.text(u"FIELD_ID"_s) + u' ' + rs.text(u"FROM_FIELD_ID"_s) + u' ' + rs.text(u"SEQNO"_s);
    // Field ids, source column numbers and seqno are all renumbered from 1 to 5 in the new order.
    EXPECT_EQ(stored, (QStringList{u"MAIL1 1 1"_s, u"NAME1 2 2"_s, u"NAME2 3 3"_s, u"NOTE 4 4"_s, u"AGE 5 5"_s}));
}

TEST_F(Chain, AbortEndsTheTransfer) {
    addProfile(1, u"一"_s, u"I"_s);
    runProfile(0);
    dialogs.onModal([](QDialog* d) { press(as<Mapping_csv>(d), "abortButton"); });
    mio.Data_Import(bookConn, baseConn);
    // Only the profile step queued by runProfile and the mapping screen were shown. Abort closes
    // the chain and unloads all five of its windows.
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_TRUE(session.ChainClosed);
    const xfer::ChainWindows& w = session.windows;
    for (bool loaded : {w.selProfileLoaded(), w.addProfileLoaded(), w.mappingCsvLoaded(), w.mergeFileLoaded(),
                        w.checkDataLoaded()})
        EXPECT_FALSE(loaded);
}

// A stopped merge leaves the chain's windows loaded. Opened again, a profile shows its stored mapping
// (before any source is chosen), an empty grid offers no run, and a refused run stores nothing.
TEST_F(Chain, AfterAStoppedMergeTheProfileOpensWithItsMapping) {
    const QString csv = mergeProfileWithSource();
    addProfile(5, u"空"_s, u"M"_s);
    const xfer::CatchRunJobs realRuns([this](const xfer::RunJob& job) { xfer::startTransferRun(session, job); });
    // The mapping rows as stored before any run. Every later step compares against this list to
    // show that nothing was stored.
    const QStringList stored = storedMapping();
    ASSERT_EQ(stored.size(), 2);

    runProfile(0);
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        chooseSource(csv);
        press(w, "fileSetupButton");
        ASSERT_EQ(w->mappingGrid()->rows(), 2);
        EXPECT_EQ(w->mappingGrid()->textMatrix(1, 1), u"姓"_s);
        EXPECT_TRUE(w->findChild<QPushButton*>(u"nextRecordButton"_s)->isEnabled());
        // The run is set up to stop. After Data_Merge the cancelled-transaction message is shown,
        // name1 is still empty and the stored mapping is unchanged.
        runWindow(true);
        press(w, "runButton");
        EXPECT_FALSE(w->isVisible());
    });
    mio.Data_Merge(bookConn, baseConn);
    EXPECT_EQ(messages.texts(), QStringList{u"トランザクションは取消しされた。"_s});
    EXPECT_TRUE(name1().isNull());
    EXPECT_EQ(storedMapping(), stored);
    EXPECT_TRUE(session.windows.mappingCsvLoaded());  // stopped: the chain's windows stay as they were

    messages.clear();
    runProfile(1);  // the profile without a mapping
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        // Profile 5 has no mapping, so its grid is empty and run is disabled.
        EXPECT_EQ(w->mappingGrid()->rows(), 0);
        EXPECT_FALSE(runButton(w)->isEnabled());
        press(w, "backButton");
    });
    runProfile(0);
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 2);
        EXPECT_EQ(g->textMatrix(0, 1), u"メール"_s);
        EXPECT_TRUE(g->isChecked(0, kKeyColumn));
        EXPECT_EQ(g->textMatrix(1, 1), u"姓"_s);
        // Row 1's method is "1", as profile 4's stored mapping holds it.
        EXPECT_EQ(g->textMatrix(1, kMethodColumn), u"1"_s);
        EXPECT_TRUE(runButton(w)->isEnabled());
        EXPECT_FALSE(w->findChild<QPushButton*>(u"nextRecordButton"_s)->isEnabled());  // no source yet
        // Dragging a row on the merge grid leaves the order as it was.
        grid::testing::dragRow(*g, 0, grid::testing::gapPoint(*g, 2));  // only the export grid's rows drag
        EXPECT_EQ(g->textMatrix(0, 1), u"メール"_s);

        press(w, "runButton");  // no source chosen in this transfer
        EXPECT_EQ(messages.texts(), QStringList{u"マージしたいファイルを選択してください。"_s});
        chooseSource(csv);
        press(w, "fileSetupButton");
        // Choosing a source fills column 0 with the file's headings and keeps the mapping in
        // column 1.
        EXPECT_EQ(g->textMatrix(0, 0), u"mail"_s);
        EXPECT_EQ(g->textMatrix(1, 1), u"姓"_s);  // the rows shown are kept

        messages.clear();
        g->setChecked(0, kKeyColumn, false);
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"キーは必須です。キーを入力してください。"_s});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(storedMapping(), stored);
        press(w, "abortButton");
    });
    mio.Data_Merge(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 9);
    EXPECT_EQ(storedMapping(), stored);
    EXPECT_TRUE(name1().isNull());
}

// Enter in the set method's drop-down or in the grid ends the edit there; only 実行 starts the run.
TEST_F(Chain, EnterInTheGridStartsNoRun) {
    const QString csv = mergeProfileWithSource();
    const xfer::CatchRunJobs realRuns([this](const xfer::RunJob& job) { xfer::startTransferRun(session, job); });
    const QStringList stored = storedMapping();
    dialogs.onModal([](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        p->profileList()->setCurrentIndex(0);
        QTest::keyClick(p->profileList(), Qt::Key_Return);  // no default button here either
        EXPECT_TRUE(p->isVisible());
        p->toolbarClick(u"run"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        grid::FlexGrid* g = w->mappingGrid();
        chooseSource(csv);
        press(w, "fileSetupButton");
        // The number of windows shown so far. A run started by Enter would open another window and
        // raise it.
        const int shown = dialogs.modalsShown();
        auto nothingRan = [&](const char* step) {
            EXPECT_EQ(dialogs.modalsShown(), shown) << step;
            EXPECT_TRUE(w->isVisible()) << step;
            EXPECT_TRUE(name1().isNull()) << step;
            EXPECT_EQ(storedMapping(), stored) << step;
        };

        auto openEditor = [g]() -> QComboBox* {
            g->setFocus();
            g->setCurrentCell(1, kMethodColumn);
            g->edit(g->currentIndex());
            return g->viewport()->findChild<QComboBox*>();
        };
        // The drop-down open in the cell: Enter takes the choice and ends the edit.
        QComboBox* box = openEditor();
        ASSERT_NE(box, nullptr);
        // Up moves the drop-down to the previous choice. Enter commits it to session row 1 as
        // method "1".
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        nothingRan("drop-down");
        EXPECT_EQ(session.mapping.rows[1].method, u"1"_s);  // 空白でｾｯﾄ
        // The closed editor is deleted later. Processing those deletions lets the check find no
        // combo box left in the viewport.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(g->viewport()->findChild<QComboBox*>(), nullptr);  // closed

        // Its list shown: Enter chooses from it.
        box = openEditor();
        ASSERT_NE(box, nullptr);
        box->showPopup();
        // With the list open, Down and Enter choose method "2", again without starting a run.
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        nothingRan("list");
        EXPECT_EQ(session.mapping.rows[1].method, u"2"_s);  // 上書き

        // The grid itself, on the key cell and on the set method.
        for (const int col : {kKeyColumn, kMethodColumn}) {
            g->setFocus();
            g->setCurrentCell(1, col);
            QTest::keyClick(g, Qt::Key_Return);
            QCoreApplication::processEvents();
            nothingRan("grid");
        }
        // 設定方法 back to 空白でｾｯﾄ, then Enter on 実行 itself runs.
        g->setTextMatrix(1, kMethodColumn, u"1"_s);
        session.mapping.rows[1].method = u"1"_s;
        runWindow(false);
        runButton(w)->setFocus();
        QTest::keyClick(runButton(w), Qt::Key_Return);
    });
    mio.Data_Merge(bookConn, baseConn);
    // The run set name1 from the CSV's name column, which shows that Enter on the focused run
    // button started it.
    EXPECT_EQ(name1(), QVariant(u"甲"_s));
    EXPECT_EQ(messages.texts(), QStringList{u"マージ作業が完成されました。"_s});
    EXPECT_FALSE(session.windows.mappingCsvLoaded());
}

// The name window: Enter in the application list only ends the choice; in the name box it is next.
// The source window: Enter in the file list is not OK.
// Enter where the focus lands on opening each window of the chain: the profile window and the mapping
// screen press nothing (実行 starts a run only when pressed); the profile name window's 次へ and the source
// window's OK are their defaults.
TEST_F(Chain, EnterOnOpeningPressesOnlyTheNamedDefaults) {
    // One record per window, in the order the chain opens them, to compare with the rows table
    // below.
    QList<formstesting::EnterSeen> seen;
    dialogs.onModal([&](QDialog* d) {
        seen << formstesting::enterSeen(d);
        as<Sel_Profile>(d)->toolbarClick(u"add"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        seen << formstesting::enterSeen(d);
        as<Add_Profile>(d)->profileNameEdit()->setText(u"名簿"_s);
        press(d, "nextButton");
    });
    dialogs.onModal([&](QDialog* d) {
        seen << formstesting::enterSeen(d);
        // Queued inside the mapping handler, so it answers the source window that fileSetupButton
        // opens.
        dialogs.onModal([&](QDialog* sourceWindow) {
            seen << formstesting::enterSeen(sourceWindow);
            press(sourceWindow, "cancelButton");
        });
        press(d, "fileSetupButton");
        press(d, "abortButton");
    });
    mio.Data_Import(bookConn, baseConn);
    // Each row is paired, by position, with the window recorded at the same index in seen.
    const formstesting::EnterRow rows[] = {
        {u"Sel_Profile"_s, {}, {}},
        {u"Add_Profile"_s, u"nextButton"_s, u"nextButton"_s},
        {u"Mapping_csv"_s, {}, {}},
        {u"Merge_file"_s, u"okButton"_s, {}},
    };
    // Four windows were recorded, and no run job exists because the chain ended with abort.
    ASSERT_EQ(seen.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < seen.size(); ++i) formstesting::expectEnter(seen[i], rows[i]);
    EXPECT_TRUE(runs.jobs().empty());
}

TEST_F(Chain, EnterInAListIsNoDefaultButton) {
    const QString csv = write(u"lists/list.csv"_s, "a,b\r\n1,2\r\n");
    dialogs.onModal([](QDialog* d) { as<Sel_Profile>(d)->toolbarClick(u"add"_s); });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        a->profileNameEdit()->setText(u"名簿"_s);
        a->appNameCombo()->setFocus();
        // Enter in the application combo box neither moves on nor stores a profile: there are
        // still two windows and zero profile rows.
        QTest::keyClick(a->appNameCombo(), Qt::Key_Return);
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(dialogs.modalsShown(), 2);
        EXPECT_EQ(count(u"select count(*) from profile"_s), 0);
        a->profileNameEdit()->setFocus();
        QTest::keyClick(a->profileNameEdit(), Qt::Key_Return);
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        dialogs.onModal([&](QDialog* sourceWindow) {
            Merge_file* f = as<Merge_file>(sourceWindow);
            dialogs.chooseFile(csv);
            // Takes the file queued by chooseFile into row 0 of the source list.
            f->chooseFile(0);
            f->fileGrid()->setFocus();
            f->fileGrid()->setCurrentCell(0, 1);
            QTest::keyClick(f->fileGrid(), Qt::Key_Return);
            EXPECT_TRUE(f->isVisible());
            // Enter in the file grid does not accept the source window. No mapping rows are loaded
            // until OK is pressed.
            EXPECT_TRUE(session.mapping.rows.empty());
            press(f, "okButton");
        });
        press(w, "fileSetupButton");
        // OK loads the two columns a and b as grid rows.
        EXPECT_EQ(w->mappingGrid()->rows(), 2);
        press(w, "abortButton");
    });
    mio.Data_Import(bookConn, baseConn);
    // Enter in the name box did go on and stored the profile, even though the chain was later
    // aborted.
    EXPECT_EQ(count(u"select count(*) from profile"_s), 1);
}

// Leaving the mapping screen (Escape, 中止, the title bar) with a grid other than the stored mapping asks
// first: Cancel keeps the screen and its grid, OK leaves without storing. A grid as stored (a source
// chosen since, or nothing done) leaves at once.
TEST_F(Chain, LeavingTheMappingScreenAsksBeforeDroppingTheGrid) {
    const QString question = u"マッピングが保存されていません。閉じるとこのマッピングは破棄されます。よろしいですか。"_s;
    const QString csv = mergeProfileWithSource();
    addProfile(5, u"宛名"_s, u"E"_s);
    // Profile 5 is an export profile with its own two stored rows. In the merge window index 0
    // lands on profile 4, and in the export window on profile 5, since each lists only its own
    // kind.
    c->execute(u"insert into mapping values(5,'NAME1',1,'1',-1,'0')"_s);
    c->execute(u"insert into mapping values(5,'MAIL1',2,'2',-1,'0')"_s);
    const QStringList stored = storedMapping();
    enum class Way { Escape, Abort, TitleBar };
    const auto leave = [](Mapping_csv* w, Way way) {
        switch (way) {
            case Way::Escape:
                QTest::keyClick(w, Qt::Key_Escape);
                break;
            case Way::Abort:
                press(w, "abortButton");
                break;
            case Way::TitleBar:
                w->close();
                break;
        }
    };
    const struct {
        const char* name;
        bool exportProfile;
        std::function<void(Mapping_csv*)> edit;
        bool changed;  // the grid then differs from the stored mapping
        Way way;
    } cases[] = {
        {"nothing done, Escape", false, [](Mapping_csv*) {}, false, Way::Escape},
        {"a source chosen, 中止", false,
         [&](Mapping_csv* w) {
             chooseSource(csv);
             press(w, "fileSetupButton");
         },
         false, Way::Abort},
        {"export, nothing done, title bar", true, [](Mapping_csv*) {}, false, Way::TitleBar},
        {"a field taken off, Escape", false,
         [](Mapping_csv* w) {
             selectRows(w->mappingGrid(), {1});
             press(w, "resetButton");
         },
         true, Way::Escape},
        {"a key ticked, 中止", false, [](Mapping_csv* w) { w->mappingGrid()->setChecked(1, kKeyColumn, true); }, true,
         Way::Abort},
        {"export, a row moved up, title bar", true,
         [](Mapping_csv* w) {
             selectRows(w->mappingGrid(), {1});
             press(w, "upButton");
         },
         true, Way::TitleBar},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        // Reset for each case, because the previous case ended the chain.
        session.ChainClosed = false;
        messages.clear();
        runProfile(0);
        dialogs.onModal([&](QDialog* d) {
            Mapping_csv* w = as<Mapping_csv>(d);
            ASSERT_EQ(w->mappingGrid()->rows(), 2);
            step.edit(w);
            if (!step.changed) {
                leave(w, step.way);
                EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
                EXPECT_FALSE(w->isVisible());
                return;
            }
            // A copy of the edited rows, to show that Cancel keeps the grid exactly as it was
            // edited.
            const std::vector<xfer::MappingRow> edited = session.mapping.rows;
            messages.clear();
            messages.answer(forms::Answer::Cancel);
            leave(w, step.way);
            ASSERT_EQ(messages.texts(), QStringList{question});
            EXPECT_EQ(messages.shown()[0].buttons, forms::Buttons::OkCancel);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(session.windows.mappingCsvLoaded());
            EXPECT_FALSE(session.ChainClosed);
            ASSERT_EQ(session.mapping.rows.size(), edited.size());
            for (size_t i = 0; i < edited.size(); ++i) EXPECT_EQ(session.mapping.rows[i].ids, edited[i].ids);

            messages.answer(forms::Answer::Ok);
            leave(w, step.way);
            // The same question shown twice: answered Cancel the first time and OK the second. The
            // OK leaves without storing.
            EXPECT_EQ(messages.texts().size(), 2);
            EXPECT_FALSE(w->isVisible());
        });
        // The export cases open their chain through Data_Export and the merge cases through
        // Data_Merge, so runProfile(0) meets the right profile window.
        if (step.exportProfile) mio.Data_Export(bookConn, baseConn, 0, 0);
        else mio.Data_Merge(bookConn, baseConn);
        EXPECT_TRUE(session.ChainClosed);
        EXPECT_FALSE(session.windows.mappingCsvLoaded());
        // Whichever way the screen was left, the stored mapping is unchanged and no run was
        // started.
        EXPECT_EQ(storedMapping(), stored);
        EXPECT_TRUE(runs.jobs().empty());
    }
}

}  // namespace
