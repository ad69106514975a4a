/*
 * Drives the folder and project dialogs through the navigator and checks what they leave behind:
 * PROJECT and PRJ_DETAIL rows, tree nodes, the chosen node and the enabled buttons. Every script
 * registers a handler with then<Dialog> before it triggers the command button. The button opens
 * the dialog modally, and only that handler can fill the dialog in and close it. Rows are seeded
 * and read back through the fixture's own connection to the same book. The expected strings
 * therefore use the rows() and jobs() formats.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/Add_Folder.h"
#include "lm_projects/Add_Prj.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using projects::Add_Folder;
using projects::Add_Prj;

namespace {

// These are the twelve rows a new project gets with every mode ticked, in jobs() format and
// insertion order: mail 1–4, then fax 5–8, then print. Print row 12 (対象データ) is written before
// 9–11, so rowid order differs from SYORI_NO order.
const QString kAllModes =
    u"1メール発信者=/ 2メールサブジェクト=/ 3メールコンテンツ=/ 4メール送付先=/ 5FAX発信者=/ 6FAXサブジェクト=/ "
    u"7FAXコンテンツ=/ 8FAX送付先=/ 12印刷対象データ=/ 9印刷発信者=/ 10印刷サブジェクト=/ 11印刷コンテンツ=/"_s;

// An empty name and a name made only of quotes are both refused with the same message, and the
// dialog stays open. Quotes are stripped from an accepted name, so ab'c is stored as abc. It is
// numbered 1 because SEQNO starts at 0 in a fresh book.
TEST_F(ProjectsTest, FoldersAreNumberedFromTheCounterAndStoredWithoutQuotes) {
    navigate([&](Prj_Nav& nav) {
        click(nav, 0);
        // This is registered before button 1 is triggered below. The dialog blocks in its modal
        // loop, and this script is what types into it and closes it.
        then<Add_Folder>([&](Add_Folder& d) {
            EXPECT_EQ(d.windowTitle(), u"ジョブフォルダの追加"_s);
            EXPECT_EQ(forms::lengthLimit(d.nameEdit), 20);
            // The first OK is pressed with the box still empty, which gives the first of the two
            // identical messages.
            d.okButton->click();
            d.nameEdit->setText(u"''"_s);
            d.okButton->click();
            EXPECT_EQ(messages.texts(), (QStringList{u"名前は不正確です。 "_s, u"名前は不正確です。 "_s}));
            EXPECT_TRUE(d.isVisible());
            d.nameEdit->setText(u"ab'c"_s);
            QTest::keyClick(d.nameEdit, Qt::Key_Return);  // Enter presses OK
            EXPECT_FALSE(d.isVisible());
        });
        nav.button(1)->trigger();
        EXPECT_EQ(nav.ToolMode, u"1"_s);
        EXPECT_EQ(rows(), u"1<0:F abc"_s);
        // The counter advances to the number just used, so the next folder made below becomes 2.
        EXPECT_EQ(c.scalar(u"SELECT PRJ_NO FROM SEQNO"_s).toInt(), 1);
        EXPECT_EQ(shape(nav), u"0:ジョブ[1:abc]"_s);
        EXPECT_EQ(nav.LastNode, node(nav, 1));
        EXPECT_EQ(nav.projectTree->selectedNode(), node(nav, 1));
        // The new folder is the node chosen: the next command acts on it.
        EXPECT_EQ(nav.NodeKey(), u"1"_s);
        // enabled() reads buttons 1 2 3 5 6 7 9 10 11 13. On a folder, add folder, rename, delete,
        // add project and close are on.
        EXPECT_EQ(enabled(nav), u"1111000001"_s);
        // Folders are drawn in pure blue; projects use (0,80,0), as a later test checks.
        EXPECT_EQ(node(nav, 1)->foreground(0).color(), QColor(0, 0, 255));

        // Under a folder; a name holding "%2" is stored as typed.
        click(nav, 1);
        then<Add_Folder>([](Add_Folder& d) {
            d.nameEdit->setText(u"支店 %2 %1"_s);
            d.okButton->click();
        });
        nav.button(1)->trigger();
        // %2 and %1 reach the table untouched, so no QString::arg substitution is applied to the
        // typed name.
        EXPECT_EQ(rows(), u"1<0:F abc 2<1:F 支店 %2 %1"_s);

        // Renamed: the dialog starts with the name; ｷｬﾝｾﾙ changes nothing.
        click(nav, 2);
        then<Add_Folder>([](Add_Folder& d) {
            EXPECT_EQ(d.nameEdit->text(), u"支店 %2 %1"_s);
            d.nameEdit->setText(u"x"_s);
            d.cancelButton->click();
        });
        // Button 2 runs twice: first cancelled, then accepted. The next then<> script serves the
        // second trigger.
        nav.button(2)->trigger();
        EXPECT_EQ(rows(), u"1<0:F abc 2<1:F 支店 %2 %1"_s);
        then<Add_Folder>([](Add_Folder& d) {
            d.nameEdit->setText(u"東'京"_s);
            d.okButton->click();
        });
        nav.button(2)->trigger();
        EXPECT_EQ(nav.ToolMode, u"2"_s);
        // The quote is dropped on rename just as on add, in the row and in the node text alike.
        EXPECT_EQ(rows(), u"1<0:F abc 2<1:F 東京"_s);
        EXPECT_EQ(tree::TreeView::text(node(nav, 2)), u"東京"_s);
        // Closing the navigator ends its modal loop, which lets the Show_Prj call inside navigate
        // return.
        nav.reject();
    });
}

// A trigger aborting every UPDATE of PROJECT makes the rename fail inside the database. The error
// text reaches the message box, and the dialog stays open with the typed name still in it.
TEST_F(ProjectsTest, ARenameTheTableRefusesLeavesTheTreeAndTheDialogAsTheyWere) {
    const int f = addRow(0, u"F"_s, u"古い"_s);
    c.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON PROJECT BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, f);
        then<Add_Folder>([&](Add_Folder& d) {
            d.nameEdit->setText(u"新しい"_s);
            d.okButton->click();
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().at(0).contains(u"refused"_s));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.nameEdit->text(), u"新しい"_s);
            // The tree keeps the old text, so a failed update leaves the node as it was.
            EXPECT_EQ(tree::TreeView::text(node(nav, f)), u"古い"_s);
            d.cancelButton->click();
        });
        nav.button(2)->trigger();
        EXPECT_EQ(rows(), u"%1<0:F 古い"_s.arg(f));
        nav.reject();
    });
}

// Button 5 on a folder opens Add_Prj with an empty name, every mode box ticked and a 20-character
// limit. The new project takes the next counter number and one PRJ_DETAIL row per item of each
// ticked mode.
TEST_F(ProjectsTest, NewProjectsGetTheRowsOfTheModesTicked) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, f);
        then<Add_Prj>([](Add_Prj& d) {
            EXPECT_EQ(d.windowTitle(), u"ジョブの追加"_s);
            EXPECT_TRUE(d.nameEdit->text().isEmpty());
            EXPECT_EQ(forms::lengthLimit(d.nameEdit), 20);
            for (QCheckBox* box : d.modeBoxes()) EXPECT_TRUE(box->isChecked());
            d.nameEdit->setText(u"全部"_s);
            d.okButton->click();
        });
        nav.button(5)->trigger();
        // addRow left the counter at f, so the dialog's new row is numbered f + 1.
        const int all = f + 1;
        EXPECT_EQ(rows(), u"%1<0:F f %2<%1:P 全部"_s.arg(f).arg(all));
        EXPECT_EQ(jobs(all), kAllModes);
        // NewPrjNo, reset to 0 in SetUp, holds the number of the project just made.
        EXPECT_EQ(projects::PRJ_DB().NewPrjNo, all);
        EXPECT_EQ(tree::TreeView::image(node(nav, all)), u"project"_s);
        EXPECT_EQ(node(nav, all)->foreground(0).color(), QColor(0, 80, 0));
        // The grid shows the new project in SYORI_NO order.
        EXPECT_EQ(nav.jobGrid->rows(), 12);
        // Row 11 is SYORI_NO 12, shown last although it was inserted ninth.
        EXPECT_EQ(nav.jobGrid->textMatrix(11, Prj_Nav::ColSyurui), u"対象データ"_s);

        // The new project is chosen, so its own commands are on and 作成 is off until the folder is chosen.
        EXPECT_EQ(nav.NodeKey(), QString::number(all));
        EXPECT_EQ(enabled(nav), u"0000111111"_s);

        // None ticked: no rows; cancelled: nothing made, the folder stays chosen with its empty grid.
        click(nav, f);
        then<Add_Prj>([](Add_Prj& d) {
            for (QCheckBox* box : d.modeBoxes()) box->setChecked(false);
            d.nameEdit->setText(u"空"_s);
            d.okButton->click();
        });
        nav.button(5)->trigger();
        // With every box cleared the project row is still made, as number all + 1, but it gets no
        // job rows.
        EXPECT_EQ(jobs(all + 1), QString());
        click(nav, f);
        then<Add_Prj>([](Add_Prj& d) {
            d.nameEdit->setText(u"やめ"_s);
            d.cancelButton->click();
        });
        nav.button(5)->trigger();
        // The three rows are folder f and the two projects made; the cancelled project never
        // reached the table.
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM PROJECT"_s).toInt(), 3);
        EXPECT_EQ(nav.NodeKey(), QString::number(f));
        EXPECT_EQ(nav.jobGrid->rows(), 0);
        click(nav, all + 1);
        EXPECT_EQ(enabled(nav), u"0000110001"_s);  // no send button without rows
        nav.reject();
    });
}

// The dialog is built directly rather than through button 5, with ToolMode set by hand. With
// project p chosen, the new project takes p's parent f. Its number is p + 1 because addRow left
// the counter at p.
TEST_F(ProjectsTest, ANewProjectWhileAProjectIsCurrentGoesBesideIt) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int p = addRow(f, u"P"_s, u"p"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, p);
        nav.ToolMode = u"5"_s;
        Add_Prj d(nav);
        d.nameEdit->setText(u"隣"_s);
        d.okButton->click();
        EXPECT_EQ(rows(), u"%1<0:F f %2<%1:P p %3<%1:P 隣"_s.arg(f).arg(p).arg(p + 1));
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:f[%2:p %3:隣]]"_s.arg(f).arg(p).arg(p + 1));
        nav.reject();
    });
}

// Button 6 on a project opens Add_Prj titled for editing. The name and the mode boxes come from
// the rows present: mail and print rows exist, fax rows do not.
TEST_F(ProjectsTest, EditingAProjectTakesAwayAddsAndKeepsModesRows) {
    const int p = addRow(0, u"P"_s, u"旧名"_s);
    addJobRow(p, 1, u"メール"_s, u"発信者"_s, u"本社"_s, 3);
    addJobRow(p, 2, u"メール"_s, u"サブジェクト"_s, u"ご案内"_s);
    addJobRow(p, 3, u"メール"_s, u"コンテンツ"_s);
    addJobRow(p, 4, u"メール"_s, u"送付先"_s);
    addJobRow(p, 9, u"印刷"_s, u"発信者"_s, u"支社"_s, 4);
    addJobRow(p, 10, u"印刷"_s, u"サブジェクト"_s);
    addJobRow(p, 11, u"印刷"_s, u"コンテンツ"_s);
    addJobRow(p, 12, u"印刷"_s, u"対象データ"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, p);
        // Before the edit, the mail (9) and print (11) send buttons are on and fax (10) is off,
        // matching the modes that have rows.
        EXPECT_EQ(enabled(nav), u"0000111011"_s);
        then<Add_Prj>([](Add_Prj& d) {
            EXPECT_EQ(d.windowTitle(), u"ジョブの修正"_s);
            EXPECT_EQ(d.nameEdit->text(), u"旧名"_s);
            EXPECT_TRUE(d.mailCheck->isChecked());
            EXPECT_FALSE(d.faxCheck->isChecked());
            EXPECT_TRUE(d.printCheck->isChecked());
            d.mailCheck->setChecked(false);
            d.faxCheck->setChecked(true);
            d.nameEdit->setText(u"新'名"_s);
            d.okButton->click();
        });
        nav.button(6)->trigger();
        // Unticking mail deletes rows 1–4. The print rows keep their content and number (支社/4),
        // and ticking fax appends rows 5–8 after them, so rowid order is print, then fax.
        EXPECT_EQ(jobs(p), u"9印刷発信者=支社/4 10印刷サブジェクト=/ 11印刷コンテンツ=/ 12印刷対象データ=/ "
                           u"5FAX発信者=/ 6FAXサブジェクト=/ 7FAXコンテンツ=/ 8FAX送付先=/"_s);
        EXPECT_EQ(rows(), u"%1<0:P 新名"_s.arg(p));
        EXPECT_EQ(tree::TreeView::text(node(nav, p)), u"新名"_s);
        EXPECT_EQ(enabled(nav), u"0000110111"_s);  // the mail button went with the mail rows
        nav.reject();
    });
}

// Each case types or pastes a longer name into a 20-character box. The box must keep the first 20
// characters, counting a surrogate pair as one, and the row must store exactly what the box shows.
TEST_F(ProjectsTest, TheNameBoxesTakeWhatTheNameColumnHoldsAndStoreWhatTheyShow) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int p = addRow(f, u"P"_s, u"p"_s);
    const QString thirty = u"営業部第一課の案内状送付ジョブ一覧abcdefghijklm"_s;  // 30 characters
    const QString wide = u"\U00020BB7"_s;  // one character outside the BMP: two UTF-16 halves
    const struct {
        int select;                   // the node clicked
        int button;                   // the command opening the box
        bool project;                 // Add_Prj, else Add_Folder
        QString typed;
        bool paste;                   // inserted at once, as a paste is
        int stored;                   // the row that takes the name; 0: the new one
    } cases[] = {
        {0, 1, false, thirty, false, 0},
        {f, 5, true, thirty, false, 0},
        {f, 2, false, thirty, true, f},
        {p, 6, true, wide.repeated(25), false, p},
        {0, 5, true, wide.repeated(30), true, 0},
    };
    navigate([&](Prj_Nav& nav) {
        // Rows of the table, in order: add a folder at the root; add a project under f; rename f
        // by paste; edit p by typing 25 wide characters; add a project at the root by paste, which
        // button 5 allows there.
        for (const auto& k : cases) {
            click(nav, k.select);
            QString shown;
            // The box is cleared first, because rename and edit open with the current name already
            // in it.
            const auto type = [&](QLineEdit* box, QPushButton* ok) {
                EXPECT_EQ(forms::lengthLimit(box), 20);
                box->clear();
                if (k.paste)
                    box->insert(k.typed);
                else
                    formstesting::typeText(box, k.typed);
                shown = box->text();
                ok->click();
            };
            if (k.project)
                then<Add_Prj>([&](Add_Prj& d) { type(d.nameEdit, d.okButton); });
            else
                then<Add_Folder>([&](Add_Folder& d) { type(d.nameEdit, d.okButton); });
            nav.button(k.button)->trigger();
            // For the wide cases 20 characters are 40 UTF-16 units, so a limit counted in QString
            // length would let only 10 through.
            EXPECT_EQ(forms::characterCount(shown), 20) << k.button;
            EXPECT_TRUE(k.typed.startsWith(shown)) << k.button;
            // With no fixed row the newest number is read; this relies on scalar returning the
            // first row of the descending order.
            const QString stored = k.stored ? c.scalar(u"SELECT NAME FROM PROJECT WHERE PRJ_NO=?"_s, {k.stored}).toString()
                                            : c.scalar(u"SELECT NAME FROM PROJECT ORDER BY PRJ_NO DESC"_s).toString();
            EXPECT_EQ(stored, shown) << k.button;
            // No case may raise a message, so truncation happens in the box and never as a
            // refusal.
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        }
        nav.reject();
    });
}

// 40001 is past the signed 16-bit maximum of 32767, and the new folder still gets counter + 1 as
// its number.
TEST_F(ProjectsTest, ACounterPastSixteenBitsStillNumbers) {
    c.execute(u"UPDATE SEQNO SET PRJ_NO=40000"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, 0);
        then<Add_Folder>([](Add_Folder& d) {
            d.nameEdit->setText(u"f"_s);
            d.okButton->click();
        });
        nav.button(1)->trigger();
        EXPECT_EQ(rows(), u"40001<0:F f"_s);
        nav.reject();
    });
}

}  // namespace
