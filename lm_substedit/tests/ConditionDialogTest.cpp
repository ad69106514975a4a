/*
 * Drives the condition dialogs of the definition editor end to end: the fixture opens a stored
 * definition, clicks a node, presses cond_set and runs a script on the modal that appears. The
 * dialog is chosen by the tested field's type (r_date_cond, r_number_cond, r_text_cond,
 * r_yesno_cond), and the grid dialogs share an r_cond_editor grid whose rows carry definition, set
 * and row numbers before the value columns. After the script, tests read the tree caption, the
 * messages shown, the REPLACE_M node rows and the REPLACE_COND rows to check what OK, Cancel and
 * refusals left behind.
 */
#include "lm_substedit/r_cond_editor.h"
#include "lm_substedit/r_yesno_cond.h"
#include "lm_substedit/tests/SubstEditorFixture.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/testing/CutCaptions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

namespace {

// Adds to EditorTest the helpers that open one condition dialog and read its grid and the
// REPLACE_COND table back as text.
class ConditionTest : public EditorTest {
  protected:
    // Definition 1 with one field test (node 10) on the field given.
    void oneTest(const QString& fieldId) {
        // Stores definition 1, titled K, with node 10 as its top node, so field(10, ...) becomes
        // the test directly under the root.
        tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
        field(10, 0, 1, fieldId);
    }
    // Opens the condition dialog of node key through the branch command and runs script on it.
    void withDialog(const QString& key, const std::function<void(QDialog*)>& script,
                    const std::function<void(replace_create&)>& after = {}) {
        withStored(1, [&](replace_create& e) {
            click(e, key);
            bool shown = false;
            // The handler must be in place before cond_set is pressed, since the dialog is modal
            // and the script can only act while it is open.
            dialogs.onModal([&](QDialog* d) {
                shown = true;
                EXPECT_EQ(d->windowTitle(), u"置換条件の設定"_s);
                script(d);
            });
            press(e, u"cond_set"_s);
            // Fails the test when cond_set opened no dialog at all, which would otherwise let
            // every expectation in script pass unseen.
            EXPECT_TRUE(shown);
            // Runs while the editor is still open, so the tree and buttons can be checked after
            // the dialog closed.
            if (after) after(e);
        });
    }
    static grid::FlexGrid* gridOf(QDialog* d) { return qobject_cast<r_cond_editor*>(d)->conditionGrid; }
    static void fill(QDialog* d, int row, const QStringList& cells) {
        // Writes cells from column 5 on: columns 1 to 4 hold the definition, set, row number and
        // use type, and the values and methods follow.
        for (int i = 0; i < cells.size(); ++i) gridOf(d)->setTextMatrix(row, 5 + i, cells.at(i));
    }
    static void clickRow(QDialog* d, int row) {
        gridOf(d)->selectRow(row);
        // Calls onGridClick after selecting, as a user click would; that handler is where the grid
        // appends an entry row after a filled last row or drops incomplete rows above it.
        qobject_cast<r_cond_editor*>(d)->onGridClick();
    }
    static void ok(QDialog* d) { d->findChild<QPushButton*>(u"okButton"_s)->click(); }
    static QStringList rowsOf(grid::FlexGrid* g) {
        QStringList out;
        for (int r = 0; r < g->rows(); ++r) {
            QStringList cells;
            // Column 0 is left out, so each line starts with the definition number, e.g.
            // 1|1|1|D|||| for a fresh date entry row.
            for (int col = 1; col < g->cols(); ++col) cells << g->textMatrix(r, col);
            out << cells.join(u'|');
        }
        return out;
    }
    QString condRows() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM REPLACE_COND ORDER BY REPLACE_COND_NO, SNO"_s); !rs.eof();
             rs.moveNext()) {
            QStringList cells;
            // Fixed column order: set number, row number, use type, then the value and method of
            // text, date-from, date-to, number-from and number-to, and the yes/no value last.
            for (const QString& col : {u"REPLACE_COND_NO"_s, u"SNO"_s, u"USE_TYPE"_s, u"S_VAL"_s, u"S_METHOD"_s,
                                       u"D_F_VAL"_s, u"D_F_METHOD"_s, u"D_T_VAL"_s, u"D_T_METHOD"_s,
                                       u"N_F_VAL"_s, u"N_F_METHOD"_s, u"N_T_VAL"_s, u"N_T_METHOD"_s, u"B_VAL"_s})
                cells << rs.text(col);
            out << cells.join(u'|');
        }
        // Rows are joined with a space, ordered by set then row number.
        return out.join(u' ');
    }
};

TEST_F(ConditionTest, ANewDateBranchBringsTheOtherwiseBranch) {
    oneTest(u"BIRTH"_s);
    const int nodesBefore = tables.counter(u"REPLACE_M"_s);
    withDialog(u"10"_s, [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), u"r_date_cond"_s);
        EXPECT_EQ(d->findChild<QLabel*>(u"fieldLabel"_s)->text(), u"誕生日"_s);
        // A new branch opens with one empty entry row in set 1, row 1.
        EXPECT_EQ(rowsOf(gridOf(d)), QStringList{u"1|1|1|D||||"_s});
        fill(d, 0, {u"2020/01/01"_s, u"1"_s, u"2020/12/31"_s, u"2"_s});
        ok(d);
        EXPECT_FALSE(d->isVisible());
    }, [&](replace_create& e) {
        // OK adds the ordinary branch 11 with the range as its caption and the otherwise branch 12
        // beside it.
        EXPECT_EQ(shape(e), u"0:置換条件[10:誕生日[11:2020/01/01から2020/12/31まで（含まない） 12:以外]]"_s);
        EXPECT_EQ(enabled(e), u"00001"_s);
    });
    EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
    // Node rows read key<parent:kind, where F names the field, C0 is an ordinary branch with its
    // set after the slash and C1 the otherwise branch.
    EXPECT_EQ(nodeRows(1), u"10<0:FBIRTH/ 11<10:C0/1 12<10:C1/"_s);
    EXPECT_EQ(condRows(), u"1|1|D|||2020/01/01|1|2020/12/31|2|||||"_s);
    // Two node numbers were taken, for the branch and its otherwise branch, while only one
    // condition set number was.
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), nodesBefore + 2);
    EXPECT_EQ(tables.counter(u"REPLACE_COND"_s), 1);
}

TEST_F(ConditionTest, ANewBranchWithoutARowIsRefusedAndCancelLeavesNothing) {
    oneTest(u"AGE"_s);
    withDialog(u"10"_s, [&](QDialog* d) {
        fill(d, 0, {u"5"_s, QString(), QString(), QString()});  // a value without its method
        ok(d);
        // The refused OK keeps the dialog open, and the incomplete row is no longer in the grid.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(gridOf(d)->rows(), 0);
        d->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    EXPECT_EQ(messages.texts(), QStringList{u"入力に誤りがあります。"_s});
    // Cancelling a new branch adds no nodes and no condition rows.
    EXPECT_EQ(nodeRows(1), u"10<0:FAGE/"_s);
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 0);
}

TEST_F(ConditionTest, OneBadRowChangesNothing) {
    oneTest(u"AGE"_s);
    branch(11, 10, 1, 3);
    otherwise(12, 10, 1);
    cond(3, 1, 1, u"N"_s, 1, u"1"_s, 9, u"1"_s);
    withDialog(u"11"_s, [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), u"r_number_cond"_s);
        // An existing set shows its stored row and then one empty entry row numbered 2.
        EXPECT_EQ(rowsOf(gridOf(d)), (QStringList{u"1|3|1|N|1|1|9|1"_s, u"1|3|2|N||||"_s}));
        fill(d, 1, {u"50"_s, u"1"_s, u"40"_s, u"1"_s});  // lower above upper
        ok(d);
        EXPECT_TRUE(d->isVisible());
        fill(d, 1, {u"abc"_s, u"1"_s, QString(), QString()});  // no number
        ok(d);
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_FALSE(messages.texts().contains(u"設定完了！"_s));
    // Both refusals leave set 3's single stored row as it was.
    EXPECT_EQ(condRows(), u"3|1|N|||||||1|1|9|1|"_s);
}

TEST_F(ConditionTest, ATextBranchIsRewrittenWithItsRows) {
    oneTest(u"NAME1"_s);
    branch(11, 10, 1, 2);
    otherwise(12, 10, 1);
    cond(2, 1, 1, u"S"_s, u"東京"_s, u"1"_s);
    cond(2, 2, 1, u"S"_s, u"x"_s, u"2"_s);
    withDialog(u"11"_s, [&](QDialog* d) {
        grid::FlexGrid* g = gridOf(d);
        EXPECT_EQ(d->objectName(), u"r_text_cond"_s);
        EXPECT_EQ(rowsOf(g), (QStringList{u"1|2|1|S|東京|1"_s, u"1|2|2|S|x|2"_s, u"1|2|3|S||"_s}));
        fill(d, 2, {u"O'Hara"_s, u"3"_s});
        clickRow(d, 2);  // the filled last row gets an entry row after it
        EXPECT_EQ(g->rows(), 4);
        // The new entry row takes the next row number, 4.
        EXPECT_EQ(g->textMatrix(3, 3), u"4"_s);
        g->setTextMatrix(1, 5, QString());
        clickRow(d, 1);  // an incomplete row above the last leaves the grid
        // Row 2 is dropped, and the kept rows keep their numbers 1 and 3 rather than being
        // renumbered.
        EXPECT_EQ(rowsOf(g), (QStringList{u"1|2|1|S|東京|1"_s, u"1|2|3|S|O'Hara|3"_s, u"1|2|4|S||"_s}));
        ok(d);
    }, [&](replace_create& e) {
        EXPECT_EQ(tree::TreeView::text(e.definitionTree->node(u"11"_s)), u"東京（部分一致）;O'Hara（完全一致）"_s);
    });
    // The quote in O'Hara is stored as typed, and the saved rows keep the gap in row numbers.
    EXPECT_EQ(condRows(), u"2|1|S|東京|1||||||||| 2|3|S|O'Hara|3|||||||||"_s);
    EXPECT_EQ(nodeRows(1), u"10<0:FNAME1/ 11<10:C0/2 12<10:C1/"_s);
}

TEST_F(ConditionTest, DeletingARowIsUndoneByCancel) {
    oneTest(u"NAME1"_s);
    branch(11, 10, 1, 2);
    cond(2, 1, 1, u"S"_s, u"a"_s, u"1"_s);
    withDialog(u"11"_s, [&](QDialog* d) {
        gridOf(d)->selectRow(0);
        d->findChild<QPushButton*>(u"deleteButton"_s)->click();
        // The grid loses the row at once, but the store is only written on OK, so rejecting keeps
        // the stored row.
        EXPECT_EQ(rowsOf(gridOf(d)), QStringList{u"1|2|2|S||"_s});
        d->reject();
    });
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 1);
}

TEST_F(ConditionTest, TheYesNoDialogAddsOneBranchAndThenChangesIt) {
    oneTest(u"DM"_s);
    withDialog(u"10"_s, [&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(u"answerCombo"_s);
        EXPECT_EQ(combo->currentText(), u"選択してください"_s);
        ok(d);
        // OK with the placeholder answer is refused with a prompt and the dialog stays open.
        EXPECT_TRUE(d->isVisible());
        combo->setCurrentText(u"いいえ"_s);
        ok(d);
    });
    EXPECT_EQ(messages.texts(), (QStringList{u"選択してください!"_s, u"設定完了！"_s}));
    EXPECT_EQ(nodeRows(1), u"10<0:FDM/ 11<10:C0/1 12<10:C1/"_s);
    // いいえ is stored as B_VAL False in set 1, and one ordinary branch with its otherwise branch is
    // added.
    EXPECT_EQ(condRows(), u"1|1|B|||||||||||False"_s);
    withDialog(u"10"_s, [&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(u"answerCombo"_s);
        // Reopening shows the stored answer.
        EXPECT_EQ(combo->currentText(), u"いいえ"_s);
        combo->setCurrentText(u"はい"_s);
        ok(d);
    }, [&](replace_create& e) { EXPECT_EQ(shape(e), u"0:置換条件[10:DM[11:はい 12:以外]]"_s); });
    // Changing the answer rewrites the same row to True; no node is added.
    EXPECT_EQ(nodeRows(1), u"10<0:FDM/ 11<10:C0/1 12<10:C1/"_s);
    EXPECT_EQ(condRows(), u"1|1|B|||||||||||True"_s);
}

// The field's name stands on the drop-down's row, to its left, and shows whole.
TEST_F(ConditionTest, TheYesNoDialogsNameStandsBesideItsDropDown) {
    oneTest(u"DM"_s);
    withDialog(u"10"_s, [&](QDialog* d) {
        // The dialog must be shown and events processed before geometry and font metrics reflect
        // the laid-out dialog.
        d->show();
        QCoreApplication::processEvents();
        const auto* label = d->findChild<QLabel*>(u"fieldLabel"_s);
        const auto* combo = d->findChild<QComboBox*>(u"answerCombo"_s);
        ASSERT_FALSE(label->text().isEmpty());
        // Word-wrapped bounding rectangle of the label text within its content area; if it fits
        // there, the name shows whole.
        const QRect text = label->fontMetrics().boundingRect(label->contentsRect(),
                                                              int(label->alignment()) | Qt::TextWordWrap, label->text());
        // Moved into the coordinates of label->geometry() so that its edges can be set against
        // combo->geometry().
        const QRect drawn = text.translated(label->geometry().topLeft());
        EXPECT_TRUE(label->contentsRect().contains(text)) << label->text().toStdString();
        EXPECT_LT(drawn.right(), combo->geometry().left());
        // Vertical middle of the first text line, its top plus half a line height, which must fall
        // between the combo's top and bottom.
        const int firstLine = drawn.top() + label->fontMetrics().height() / 2;
        EXPECT_GE(firstLine, combo->geometry().top());
        EXPECT_LE(firstLine, combo->geometry().bottom());
        d->reject();
    });
}

// The methods' labels ("から（含まない）") show whole: the text wins over the designed width.
TEST_F(ConditionTest, TheMethodLabelsShowWholeInTheDateAndNumberGrids) {
    oneTest(u"BIRTH"_s);
    field(20, 0, 1, u"AGE"_s);
    for (const QString& node : {u"10"_s, u"20"_s}) {
        SCOPED_TRACE(node.toStdString());
        withDialog(node, [&](QDialog* d) {
            // Method 2 on both bounds puts the exclusive wording on each method cell.
            fill(d, 0, {u"10"_s, u"2"_s, u"20"_s, u"2"_s});
            d->show();
            QCoreApplication::processEvents();
            // No cell of the grid may be reported as cut.
            EXPECT_EQ(grid::testing::cutCells(*gridOf(d)), QStringList());
            d->reject();
        });
    }
}

TEST_F(ConditionTest, ACancelledYesNoDialogLeavesNoRow) {
    oneTest(u"DM"_s);
    withDialog(u"10"_s, [&](QDialog* d) { d->reject(); });
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 0);
    EXPECT_EQ(nodeRows(1), u"10<0:FDM/"_s);
}

TEST_F(ConditionTest, AStatementTheStoreRefusesUndoesTheWholeOk) {
    oneTest(u"NAME1"_s);
    branch(11, 10, 1, 2);
    otherwise(12, 10, 1);
    cond(2, 1, 1, u"S"_s, u"a"_s, u"1"_s);
    withDialog(u"11"_s, [&](QDialog* d) {
        fill(d, 1, {u"b"_s, u"2"_s});
        gridOf(d)->setTextMatrix(1, 3, u"1"_s);  // two rows under one number: the second insert fails
        ok(d);
        // The failed insert keeps the dialog open instead of closing it as a successful OK does.
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(u"異常な状態が発生しました"_s));
    // Nothing of the OK stays: set 2 holds only its old row a, not b, and no success message was
    // shown.
    EXPECT_EQ(condRows(), u"2|1|S|a|1|||||||||"_s);
}

TEST_F(ConditionTest, DateRowsKeepTheirCompleteBoundsOnly) {
    oneTest(u"BIRTH"_s);
    branch(11, 10, 1, 2);
    otherwise(12, 10, 1);
    cond(2, 1, 1, u"D"_s, u"2020/01/01"_s, u"1"_s);
    withDialog(u"11"_s, [&](QDialog* d) {
        EXPECT_EQ(rowsOf(gridOf(d)), (QStringList{u"1|2|1|D|2020/01/01|1||"_s, u"1|2|2|D||||"_s}));
        fill(d, 0, {u"2020/01/01"_s, QString(), u"2020/03/31"_s, u"1"_s});  // the lower bound lost its method
        // Clicking the entry row leaves row 0 in the grid, though its lower bound is incomplete.
        clickRow(d, 1);
        fill(d, 1, {u"2021/01/01"_s, QString(), QString(), u"2"_s});  // no complete pair: dropped
        // The filled last row gets an entry row, row 2, even though neither of its bounds is
        // complete.
        clickRow(d, 1);
        fill(d, 2, {QString(), QString(), u"2022/05/05"_s, u"2"_s});
        ok(d);
    });
    EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
    // Row 1 keeps only its complete upper bound, row 2 is not stored, and row 3 keeps its number.
    EXPECT_EQ(condRows(), u"2|1|D|||||2020/03/31|1||||| 2|3|D|||||2022/05/05|2|||||"_s);
}

// Enter where the focus lands on opening each dialog of the definition editor: each OK is its default;
// 削除 and the editor's own commands never are.
TEST_F(ConditionTest, EnterOnOpeningEachDialogOfTheEditorPressesNothingButOk) {
    QMap<QString, formstesting::EnterSeen> seen;
    const auto see = [&](QDialog* d) {
        // Records what Enter would press in each dialog by its object name, then rejects it so
        // nothing is stored.
        seen[d->objectName()] = formstesting::enterSeen(d);
        d->reject();
    };
    // Any node number handed out here starts at 31, past the nodes 10 to 40 stored below.
    c.execute(u"UPDATE SEQNO SET REPLACE_M = 30"_s);
    tables.addRow(1, 0, u"C"_s, u"K"_s, 7);
    withStored(1, [&](replace_create& e) {
        // The editor itself is seen before any dialog; its row expects no button.
        seen[e.objectName()] = formstesting::enterSeen(&e);
        click(e, u"0"_s);
        dialogs.onModal(see);
        press(e, u"addr_set"_s);
    });
    withStored(1, [&](replace_create& e) {
        click(e, u"0"_s);
        dialogs.onModal(see);
        press(e, u"cond_val_set"_s);
    });
    field(10, 0, 1, u"BIRTH"_s);
    field(20, 0, 1, u"AGE"_s);
    field(30, 0, 1, u"NAME1"_s);
    field(40, 0, 1, u"DM"_s);
    // Each of the four field tests opens the condition dialog of its own type.
    for (const QString& node : {u"10"_s, u"20"_s, u"30"_s, u"40"_s}) withDialog(node, see);
    const formstesting::EnterRow rows[] = {
        {u"replace_create"_s, {}, {}},
        {u"address_add"_s, u"okButton"_s, u"okButton"_s},
        {u"set_value"_s, u"okButton"_s, u"okButton"_s},
        {u"r_date_cond"_s, u"okButton"_s, u"okButton"_s},
        {u"r_number_cond"_s, u"okButton"_s, u"okButton"_s},
        {u"r_text_cond"_s, u"okButton"_s, u"okButton"_s},
        {u"r_yesno_cond"_s, u"okButton"_s, u"okButton"_s},
    };
    for (const formstesting::EnterRow& row : rows) formstesting::expectEnter(seen.value(row.window), row);
}

}  // namespace
