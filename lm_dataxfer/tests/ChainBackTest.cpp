// The transfer's chain through real modal loops, driven as a user drives it (each step acts on the active
// modal window): back from the profile name window and from the mapping screen, and each way on from the
// profile window after it.
#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/tests/ChainFixture.h"
#include "platform/forms/testing/ModalSteps.h"
#include "platform/forms/testing/Typing.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/Cp932.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The mapping grid's column whose check box marks a key column: ticking row 1 here becomes key
// "-1" in the run job and True in the stored mapping (see the first test).
constexpr int kKeyColumn = 2;
// The merge's 設定方法 column: editing a cell opens a drop-down in the grid's viewport, and its choice
// is written to session.mapping.rows[row].method.
constexpr int kMethodColumn = 3;
// The question the chain asks before it drops a changed, unstored mapping; the tests compare
// messages.texts() with it, so this text must match the window's text exactly.
const QString kQuestion = u"マッピングが保存されていません。閉じるとこのマッピングは破棄されます。よろしいですか。"_s;

// Every test here drives real modal windows through mio; TearDown fails a test that left a
// captured Qt message containing "Recursive call" or a modal window still active.
class ChainBack : public ChainFixture {
protected:
    void TearDown() override {
        EXPECT_EQ(qt.containing(u"Recursive call"_s), QStringList());
        // Each Data_* call must close all of its windows before it returns, so no modal widget may
        // be active here.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ChainFixture::TearDown();
    }
    // Selects the whole row through the selection model, then calls the grid's click callback on
    // column 1 when one is set; a grid with no callback is only selected.
    static void selectRow(grid::FlexGrid* g, int row) {
        g->clearSelection();
        g->selectionModel()->select(g->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (g->click) g->click(row, 1);
    }
    // The field of this id mapped onto the grid's row, as the user does it: both chosen, then ﾏｯﾌﾟ.
    static void mapField(Mapping_csv* w, const QString& id, int row) {
        // Looks the field up by its id in column 1 of the field list; the ASSERT returns from this
        // helper only, so the caller goes on after printing the missing id.
        grid::FlexGrid* fields = w->fieldList();
        int f = 0;
        while (f < fields->rows() && fields->textMatrix(f, 1) != id) ++f;
        ASSERT_LT(f, fields->rows()) << id.toStdString();
        selectRow(fields, f);
        selectRow(w->mappingGrid(), row);
        press(w, "mapButton");
    }
    // The index of the first check row of this kind, or -1 when there is none; callers assert it
    // is not negative.
    static int rowOf(const Check_data* d, xfer::CheckRow::Kind kind) {
        for (int i = 0; i < int(d->checkRows().size()); ++i)
            if (d->checkRows()[size_t(i)].kind == kind) return i;
        return -1;
    }
    // The profile window as it shows again after back: its choice kept, on top and waiting.
    void shownAgain(Sel_Profile* p, int chosen) {
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->profileList()->currentIndex(), chosen);
        // Run is enabled only while a profile is chosen (chosen >= 0).
        EXPECT_EQ(p->toolButton(u"run"_s)->isEnabled(), chosen >= 0);
        // A window that is not loaded passes; one that is loaded must be hidden, so only the
        // profile window shows.
        EXPECT_FALSE(session.windows.addProfileLoaded() && session.windows.addProfile()->isVisible());
        EXPECT_FALSE(session.windows.mappingCsvLoaded() && session.windows.mappingCsv()->isVisible());
    }

    // Captures Qt's messages for the check in TearDown.
    formstesting::QtMessages qt;
    // Answers message boxes with queued answers and records each text shown, so a test sees every
    // question asked.
    forms::ScriptedMessages messages;
    // Catches the jobs handed to a run instead of running them; the tests read runs.jobs() to see
    // what a run would take.
    xfer::CatchRunJobs runs;
};

// An import's choices on the mapping screen (the source, its names row ticked in the data check, the fields
// mapped, the key) are there again when back and the profile window's run come back to it, and the run
// takes them.
TEST_F(ChainBack, BackFromTheMappingScreenKeepsItsChoicesForTheRun) {
    // Profile 1 with use 'I', an import.
    addProfile(1, u"名簿"_s, u"I"_s);
    // Written in CP932: a names row and one record of two columns, so the mapping grid gets two
    // rows.
    const QString csv = write(u"lists/list.csv"_s, text::toCp932(u"氏名,メール\r\n山田,y@x.jp\r\n"_s));
    // Checked before back and again after the profile window's run: column 4 holds the mapped
    // field id, the key is on the mail row, and the header flag is kept per path under "list#csv".
    auto chosenAsBefore = [&](Mapping_csv* w) {
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 2);
        EXPECT_EQ(g->textMatrix(0, 4), u"NAME1"_s);
        EXPECT_EQ(g->textMatrix(1, 4), u"MAIL1"_s);
        EXPECT_TRUE(g->isChecked(1, kKeyColumn));
        EXPECT_FALSE(g->isChecked(0, kKeyColumn));
        EXPECT_EQ(session.SourcePaths, QStringList{csv});
        EXPECT_TRUE(session.SourceFiles.hasHeader(csv, u"list#csv"_s));
    };
    // Each then step runs on the next modal window of its type, in order; a step that opens
    // another modal window runs that window's steps nested inside itself.
    formstesting::ModalSteps steps;
    steps.then<Sel_Profile>("profile window: run",
                            [](Sel_Profile* p) {
                                p->profileList()->setCurrentIndex(0);
                                p->toolbarClick(u"run"_s);
                            })
        .then<Mapping_csv>("mapping screen: the source chosen, fields mapped, a key, then back",
                           [&](Mapping_csv* w) {
                               // Opens the source window modally, so the source, file dialog and
                               // data check steps below all run inside this press; only after they
                               // close does the grid hold the CSV's two columns.
                               press(w, "fileSetupButton");
                               ASSERT_EQ(w->mappingGrid()->rows(), 2);
                               mapField(w, u"NAME1"_s, 0);
                               mapField(w, u"MAIL1"_s, 1);
                               // The key is ticked on the mail row (row 1), not on the name row.
                               w->mappingGrid()->setChecked(1, kKeyColumn, true);
                               chosenAsBefore(w);
                               // Back hides the screen and shows the profile window again, without
                               // ending the transfer.
                               press(w, "backButton");
                               EXPECT_FALSE(w->isVisible());
                           })
        .then<Merge_file>("source window: a file, its data check, OK",
                          [](Merge_file* f) {
                              // chooseFile(0) brings the file dialog step and checkButton the data
                              // check step, each nested inside this step.
                              f->chooseFile(0);
                              press(f, "checkButton");
                              press(f, "okButton");
                          })
        .then<QFileDialog>("file dialog: the source",
                           [csv](QFileDialog* d) {
                               d->selectFile(csv);
                               static_cast<QDialog*>(d)->accept();  // as 開く does
                           })
        .then<Check_data>("data check, once filled: the names row ticked",
                          [](Check_data* d) { return !d->filling(); },
                          [](Check_data* d) {
                              const int names = rowOf(d, xfer::CheckRow::Kind::Names);
                              ASSERT_GE(names, 0);
                              // Ticking column 1 of the names row marks the source as having a
                              // header; hasHeader reads that mark back.
                              d->checkGrid()->setChecked(names, 1, true);
                              press(d, "closeButton");
                          })
        .then<Sel_Profile>("profile window again: run",
                           [&](Sel_Profile* p) {
                               // The profile chosen in the first step (index 0) is still chosen.
                               shownAgain(p, 0);
                               p->toolbarClick(u"run"_s);
                           })
        .then<Mapping_csv>("mapping screen again: as left, then run", [&](Mapping_csv* w) {
            chosenAsBefore(w);
            press(w, "runButton");
        });
    steps.start();
    // Blocks in the chain's modal loops until every window has closed; steps.done() then shows
    // that each step ran.
    mio.Data_Import(bookConn, baseConn);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Exactly one run job, carrying the sources, header flags and mapping set before back.
    ASSERT_EQ(runs.jobs().size(), 1u);
    const xfer::RunJob& job = runs.jobs().front();
    EXPECT_EQ(job.sources, QStringList{csv});
    EXPECT_TRUE(job.headerFlags.hasHeader(csv, u"list#csv"_s));
    ASSERT_EQ(job.mapping.size(), 2u);
    EXPECT_EQ(job.mapping[0].ids, u"NAME1"_s);
    EXPECT_EQ(job.mapping[1].ids, u"MAIL1"_s);
    EXPECT_EQ(job.mapping[1].key, u"-1"_s);
    // Rows as PROFILE_NO|FIELD_ID|SEQNO|IS_KEY|SET_METHOD: the run stored NAME1 as column 1 with
    // no key and MAIL1 as column 2, the key.
    EXPECT_EQ(storedMapping(), QStringList({u"1|NAME1|1|False|1"_s, u"1|MAIL1|2|True|1"_s}));
}

// An export's output rows and ヘッダーを出力する stay on the mapping screen through back, then the profile
// window's run (the profile has no stored mapping to load) and alter with next; 中止 then asks about them.
TEST_F(ChainBack, AnExportsRowsAndHeaderChoiceComeBackAfterBack) {
    // Profile 7 with use 'E' and no stored mapping, so the screen keeps only what this test sets.
    addProfile(7, u"宛名"_s, u"E"_s);
    auto asLeft = [](Mapping_csv* w) {
        ASSERT_EQ(w->mappingGrid()->rows(), 2);
        EXPECT_EQ(w->mappingGrid()->textMatrix(0, 4), u"NAME1"_s);
        EXPECT_EQ(w->mappingGrid()->textMatrix(1, 4), u"MAIL1"_s);
        EXPECT_TRUE(w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->isChecked());
    };
    // Selects every field-list row with this id, then presses outputButton to add it as an output
    // row.
    auto outputField = [](Mapping_csv* w, const QString& id) {
        grid::FlexGrid* fields = w->fieldList();
        for (int f = 0; f < fields->rows(); ++f)
            if (fields->textMatrix(f, 1) == id) selectRow(fields, f);
        press(w, "outputButton");
    };
    formstesting::ModalSteps steps;
    steps.then<Sel_Profile>("profile window: alter",
                            [](Sel_Profile* p) {
                                p->profileList()->setCurrentIndex(0);
                                p->toolbarClick(u"alter"_s);
                            })
        .then<Add_Profile>("name window: next", [](Add_Profile* a) { press(a, "nextButton"); })
        .then<Mapping_csv>("mapping screen: two rows, the header, back",
                           [&](Mapping_csv* w) {
                               outputField(w, u"NAME1"_s);
                               outputField(w, u"MAIL1"_s);
                               // One click turns the header on; asLeft expects it on after each
                               // way back to the screen.
                               w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->click();
                               asLeft(w);
                               press(w, "backButton");
                           })
        .then<Sel_Profile>("profile window: run", [](Sel_Profile* p) { p->toolbarClick(u"run"_s); })
        .then<Mapping_csv>("mapping screen: as left, back",
                           [&](Mapping_csv* w) {
                               asLeft(w);
                               press(w, "backButton");
                           })
        .then<Sel_Profile>("profile window: alter", [](Sel_Profile* p) { p->toolbarClick(u"alter"_s); })
        .then<Add_Profile>("name window: next", [](Add_Profile* a) { press(a, "nextButton"); })
        .then<Mapping_csv>("mapping screen: as left, 中止", [&](Mapping_csv* w) {
            asLeft(w);
            // The answer is queued before 中止, which asks about the rows and, on OK, discards them;
            // the test expects the question once and no stored mapping.
            messages.answer(forms::Answer::Ok);
            press(w, "abortButton");
        });
    steps.start();
    mio.Data_Export(bookConn, baseConn, 0, 0);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(messages.texts(), QStringList{kQuestion});
    EXPECT_TRUE(storedMapping().isEmpty());
}

// Back from the profile name window and from the mapping screen shows the profile window again in the
// same wait; from there run, add, alter and close each go on as they do the first time.
TEST_F(ChainBack, EachWayGoesOnAfterBack) {
    enum class From { NameWindow, MappingScreen };
    enum class Way { Run, Add, Alter, Close };
    const struct {
        const char* name;
        From from;
        Way way;
    } cases[] = {
        {"name window, then run", From::NameWindow, Way::Run},
        {"name window, then add", From::NameWindow, Way::Add},
        {"name window, then alter", From::NameWindow, Way::Alter},
        {"name window, then close", From::NameWindow, Way::Close},
        {"mapping screen, then run", From::MappingScreen, Way::Run},
        {"mapping screen, then add", From::MappingScreen, Way::Add},
        {"mapping screen, then alter", From::MappingScreen, Way::Alter},
        {"mapping screen, then close", From::MappingScreen, Way::Close},
    };
    // The fixture, session and mio are shared by all cases, so each case clears the profiles,
    // resets ChainClosed and clears the recorded messages first.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->execute(u"delete from profile"_s);
        addProfile(1, u"一"_s, u"I"_s);
        session.ChainClosed = false;
        messages.clear();
        bool mappingReached = false;
        // Every way except close must reach the mapping screen again, modal; 中止 there asks
        // nothing, since no mapping was changed.
        const auto onToTheMappingScreen = [&](formstesting::ModalSteps& steps, const char* what) {
            steps.then<Mapping_csv>(what, [&](Mapping_csv* w) {
                mappingReached = true;
                EXPECT_TRUE(w->isModal());
                press(w, "abortButton");
            });
        };

        formstesting::ModalSteps steps;
        // Alter on profile 1 opens the name window.
        steps.then<Sel_Profile>("profile window: alter", [](Sel_Profile* p) {
            p->profileList()->setCurrentIndex(0);
            p->toolbarClick(u"alter"_s);
        });
        if (k.from == From::NameWindow) {
            // previousButton is <<前へ: back to the profile window in the same wait.
            steps.then<Add_Profile>("name window: back", [](Add_Profile* a) { press(a, "previousButton"); });
        } else {
            steps.then<Add_Profile>("name window: next", [](Add_Profile* a) { press(a, "nextButton"); })
                .then<Mapping_csv>("mapping screen: back", [](Mapping_csv* w) { press(w, "backButton"); });
        }
        switch (k.way) {
            case Way::Run:
                steps.then<Sel_Profile>("profile window again: run", [&](Sel_Profile* p) {
                    shownAgain(p, 0);
                    p->toolbarClick(u"run"_s);
                });
                onToTheMappingScreen(steps, "mapping screen: 中止");
                break;
            case Way::Add:
            case Way::Alter: {
                const bool adding = k.way == Way::Add;
                steps.then<Sel_Profile>("profile window again: add or alter",
                                        [&, adding](Sel_Profile* p) {
                                            shownAgain(p, 0);
                                            p->toolbarClick(adding ? u"add"_s : u"alter"_s);
                                        })
                    .then<Add_Profile>("name window again: a name, next", [adding](Add_Profile* a) {
                        // The title tells add from alter: the add window must not come back as the
                        // alter window it replaced.
                        EXPECT_EQ(a->windowTitle(), adding ? u"プロファイルの追加"_s : u"プロファイルの修正"_s);
                        // Alter renames profile 1 to 二; add creates profile 2 named 二 and leaves 一
                        // as it was.
                        a->profileNameEdit()->setText(u"二"_s);
                        press(a, "nextButton");
                    });
                onToTheMappingScreen(steps, "mapping screen: 中止");
                break;
            }
            case Way::Close:
                steps.then<Sel_Profile>("profile window again: close", [&](Sel_Profile* p) {
                    shownAgain(p, 0);
                    p->toolbarClick(u"close"_s);
                });
                break;
        }
        steps.start();
        mio.Data_Import(bookConn, baseConn);
        EXPECT_TRUE(steps.done());
        // The mapping screen is reached in every case except close.
        EXPECT_EQ(mappingReached, k.way != Way::Close);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        // Neither the profile window nor the mapping screen remains loaded after the transfer.
        EXPECT_FALSE(session.windows.selProfileLoaded());
        EXPECT_FALSE(session.windows.mappingCsvLoaded());
        const QString names = c->query(u"select name from profile order by profile_no"_s).text(u"NAME"_s);
        EXPECT_EQ(names, k.way == Way::Alter ? u"二"_s : u"一"_s);
        EXPECT_EQ(c->scalar(u"select count(*) from profile"_s).toInt(), k.way == Way::Add ? 2 : 1);
        if (k.way == Way::Add) {
            // addProfile set seqno to 1, so the added profile gets number 2.
            EXPECT_EQ(session.CurrentProfileNo, 2);
        }
    }
}

// The profile name window shown again after <<前へ (a click or Alt+P puts the focus on it) opens in its name
// box each time: the name typed goes there and Enter is 次へ, not back again.
TEST_F(ChainBack, TheNameWindowOpensInItsNameBoxEachTime) {
    addProfile(1, u"一"_s, u"I"_s);
    const auto add = [](Sel_Profile* p) { p->toolbarClick(u"add"_s); };
    // Each time the name window shows, the focus must be in its name box, not on the button last
    // used.
    const auto inNameBox = [](Add_Profile* a) { EXPECT_EQ(a->focusWidget(), a->profileNameEdit()); };
    formstesting::ModalSteps steps;
    steps.then<Sel_Profile>("profile window: add", add)
        .then<Add_Profile>("name window: back by a click",
                           [&](Add_Profile* a) {
                               inNameBox(a);
                               QTest::mouseClick(a->findChild<QPushButton*>(u"previousButton"_s), Qt::LeftButton);
                           })
        .then<Sel_Profile>("profile window again: add", add)
        .then<Add_Profile>("name window again: back by Alt+P",
                           [&](Add_Profile* a) {
                               inNameBox(a);
                               // Alt+P is the back button's shortcut, so this takes the same way
                               // back as the click.
                               QTest::keyClick(a, Qt::Key_P, Qt::AltModifier);
                           })
        .then<Sel_Profile>("profile window a third time: add", add)
        .then<Add_Profile>("name window a third time: a name typed where the focus is, Enter",
                           [&](Add_Profile* a) {
                               inNameBox(a);
                               // Typed into whatever has the focus, so the name reaches the
                               // profile only if the focus is in the name box.
                               formstesting::typeText(a->focusWidget(), u"新しい名簿"_s);
                               // Return acts as 次へ: the mapping screen opens, not the profile
                               // window.
                               QTest::keyClick(a->focusWidget(), Qt::Key_Return);
                           })
        .then<Mapping_csv>("mapping screen: 中止", [](Mapping_csv* w) { press(w, "abortButton"); });
    steps.start();
    mio.Data_Import(bookConn, baseConn);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // The new profile is number 2 and keeps the name as it was typed.
    EXPECT_EQ(c->scalar(u"select name from profile where profile_no = 2"_s).toString(), u"新しい名簿"_s);
}

// A merge's 設定方法 changed on the mapping screen, then back: the profile window's 閉じる (and Escape)
// asks before the screen and its grid go. Cancel keeps both, and run shows the grid as it was left; OK
// ends the transfer without storing. A grid as stored goes without a question.
TEST_F(ChainBack, ClosingAfterBackAsksBeforeDroppingAChangedMapping) {
    // Profile 4 with use 'M' (a merge) and two stored mapping rows, MAIL1 the key.
    addProfile(4, u"差し込み"_s, u"M"_s);
    c->execute(u"insert into mapping values(4,'MAIL1','1',1,-1,'0')"_s);
    c->execute(u"insert into mapping values(4,'NAME1','2',2,0,'0')"_s);
    // Taken before both passes and compared at the end: neither cancel nor OK may write the
    // mapping.
    const QStringList stored = storedMapping();
    // Adds the steps run from the profile window, edit on the mapping screen, then back; edit may
    // change nothing.
    auto runThenBack = [](formstesting::ModalSteps& steps, std::function<void(Mapping_csv*)> edit) {
        steps.then<Sel_Profile>("profile window: run",
                                [](Sel_Profile* p) {
                                    p->profileList()->setCurrentIndex(0);
                                    p->toolbarClick(u"run"_s);
                                })
            .then<Mapping_csv>("mapping screen: an edit, then back", [edit](Mapping_csv* w) {
                ASSERT_EQ(w->mappingGrid()->rows(), 2);
                edit(w);
                press(w, "backButton");
            });
    };

    {
        // The grid is as stored, so close unloads the screen without asking.
        SCOPED_TRACE("nothing changed");
        formstesting::ModalSteps steps;
        runThenBack(steps, [](Mapping_csv*) {});
        steps.then<Sel_Profile>("profile window: close", [](Sel_Profile* p) { p->toolbarClick(u"close"_s); });
        steps.start();
        mio.Data_Merge(bookConn, baseConn);
        EXPECT_TRUE(steps.done());
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_FALSE(session.windows.mappingCsvLoaded());
    }
    {
        SCOPED_TRACE("設定方法 changed");
        // The first pass closed the chain; the flag is cleared so this pass starts fresh.
        session.ChainClosed = false;
        formstesting::ModalSteps steps;
        runThenBack(steps, [&](Mapping_csv* w) {
            // 上書き chosen in the row's drop-down.
            grid::FlexGrid* g = w->mappingGrid();
            g->setFocus();
            g->setCurrentCell(1, kMethodColumn);
            // Editing the cell opens its drop-down in the viewport; Down then Return picks the
            // entry after 空白でｾｯﾄ, which sets the row's method to "2".
            g->edit(g->currentIndex());
            auto* box = g->viewport()->findChild<QComboBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->currentText(), u"空白でｾｯﾄ"_s);
            QTest::keyClick(box, Qt::Key_Down);
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(session.mapping.rows[1].method, u"2"_s);
        });
        steps.then<Sel_Profile>("profile window: close, cancelled; run",
                                [&](Sel_Profile* p) {
                                    // Cancel is queued before close: one OK/Cancel question, then
                                    // the profile window, the loaded screen and an open chain all
                                    // remain.
                                    messages.answer(forms::Answer::Cancel);
                                    p->toolbarClick(u"close"_s);
                                    ASSERT_EQ(messages.texts(), QStringList{kQuestion});
                                    EXPECT_EQ(messages.shown()[0].buttons, forms::Buttons::OkCancel);
                                    EXPECT_TRUE(p->isVisible());
                                    EXPECT_TRUE(session.windows.mappingCsvLoaded());
                                    EXPECT_FALSE(session.ChainClosed);
                                    p->toolbarClick(u"run"_s);
                                })
            .then<Mapping_csv>("mapping screen: as left, back",
                               [](Mapping_csv* w) {
                                   ASSERT_EQ(w->mappingGrid()->rows(), 2);
                                   // Run shows the changed method and the stored key on row 0 as
                                   // they were left.
                                   EXPECT_EQ(w->mappingGrid()->textMatrix(1, kMethodColumn), u"2"_s);
                                   EXPECT_TRUE(w->mappingGrid()->isChecked(0, kKeyColumn));
                                   press(w, "backButton");
                               })
            .then<Sel_Profile>("profile window: Escape, OK", [&](Sel_Profile* p) {
                messages.answer(forms::Answer::Ok);
                // Escape asks the same question as close; OK ends the transfer and unloads the
                // screen.
                QTest::keyClick(p, Qt::Key_Escape);
            });
        steps.start();
        mio.Data_Merge(bookConn, baseConn);
        EXPECT_TRUE(steps.done());
        // Two questions in this pass: one cancelled, one answered OK.
        EXPECT_EQ(messages.texts(), QStringList({kQuestion, kQuestion}));
        EXPECT_FALSE(session.windows.mappingCsvLoaded());
        EXPECT_TRUE(session.ChainClosed);
    }
    // The stored mapping is unchanged and no run job was made in either pass.
    EXPECT_EQ(storedMapping(), stored);
    EXPECT_TRUE(runs.jobs().empty());
}

}  // namespace
