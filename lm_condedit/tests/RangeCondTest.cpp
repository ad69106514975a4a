/*
 * Tests for the range editor of set 7, which edits date or number bounds. Each test queues a
 * script for the modal set window; the script opens a field's editor, fills the bound cells and
 * presses buttons, and the test then checks the messages shown and the committed SELECT_COND rows
 * through condRows(). The editor works in an open transaction on set->conn, so rowsSeenBy() sees
 * its uncommitted deletes and inserts while condRows() does not. A refused OK or a failing
 * statement must leave the transaction at level 1 with nothing deleted and the window open. Cancel
 * must drop back to level 0.
 */
#include "lm_condedit/tests/CondFixture.h"

#include "platform/grid/testing/CutCaptions.h"
#include "platform/text/DateText.h"

#include <QCoreApplication>
#include <QDate>

namespace {

// Condition set 7 (node 4); the tests edit the dates of 誕生日 (BIRTH) or the numbers of 年齢 (AGE).
class RangeCondTest : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        // Node 4 is the node every test opens with SetCond(4); it carries condition set 7.
        addNode(4, 0, u"条件"_s, 7);
    }
    // The handler is registered before SetCond(4) opens the set window, and the script runs from
    // inside that call. The cast to cond* relies on the modal window being the set window.
    void edit(const QString& field, std::function<void(QDialog* editor, cond* set)> script) {
        dialogs.onModal([&](QDialog* d) {
            openField(d, field, [&](QDialog* e) { script(e, static_cast<cond*>(d)); });
        });
        klass.SetCond(4);
    }
    // Both methods are '1', so condRows() shows such a row as "from/1 to/1".
    void addDate(int sno, const QString& field, const QString& from, const QString& to) {
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, D_F_VAL, D_F_METHOD, D_T_VAL, D_T_METHOD) "
                  u"VALUES (7, ?, ?, 'D', ?, '1', ?, '1')"_s,
                  {sno, field, from, to});
    }
    // Fills the four bound cells of an editor row.
    static void fillRange(QDialog* e, int row, const QStringList& cells) {
        // Columns 5 to 8 hold from, from method, to and to method. QStringList::value gives an
        // empty string past the list's end, so a shorter list clears the remaining cells.
        for (int i = 0; i < 4; ++i) gridOf(e)->setTextMatrix(row, 5 + i, cells.value(i));
    }
    // The editor grid: "sno kind from method to method" per row.
    static QStringList rangeRows(grid::FlexGrid* g) {
        // Empty cells still add their separator, so a blank entry row numbered 3 reads "3 D"
        // followed by four spaces.
        QStringList out;
        for (int r = 0; r < g->rows(); ++r) {
            QStringList cells;
            for (int col : {2, 4, 5, 6, 7, 8}) cells << g->textMatrix(r, col);
            out << cells.join(u' ');
        }
        return out;
    }
    // This goes through the editor's own connection, so it counts rows the open transaction has
    // deleted or inserted but not committed.
    static int rowsSeenBy(cond* set) {
        return set->conn.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE SELECT_NO = 7"_s).toInt();
    }
};

// The set starts empty, so row 0 is the entry row and the stored row gets sno 1. A bound is stored
// only when both its value and its method are given; the other bound shows as "-". " 2.5e1" is
// stored as 25.
TEST_F(RangeCondTest, OkStoresTheBoundsWhosePairIsGiven) {
    const struct {
        const char* name;
        QString field;
        QStringList cells;  // from, from method, to, to method
        QString stored;
    } cases[] = {
        {"both bounds inclusive on one day", u"BIRTH"_s, {u"2002/12/01"_s, u"1"_s, u"2002/12/01"_s, u"1"_s},
         u"7/1:BIRTH D 2002/12/01/1 2002/12/01/1"_s},
        {"an upper value without its method is dropped", u"BIRTH"_s, {u"2002/12/01"_s, u"2"_s, u"2003/01/01"_s, {}},
         u"7/1:BIRTH D 2002/12/01/2 -"_s},
        {"a lower value without its method is dropped", u"BIRTH"_s, {u"2002/12/01"_s, {}, u"2003/01/01"_s, u"2"_s},
         u"7/1:BIRTH D - 2003/01/01/2"_s},
        {"exclusive numbers on one value", u"AGE"_s, {u"10"_s, u"2"_s, u"10"_s, u"2"_s}, u"7/1:AGE N 10/2 10/2"_s},
        {"a number only from below, in another notation", u"AGE"_s, {u" 2.5e1"_s, u"1"_s, {}, {}},
         u"7/1:AGE N 25/1 -"_s},
        {"a number only from above", u"AGE"_s, {{}, {}, u"-3.5"_s, u"1"_s}, u"7/1:AGE N - -3.5/1"_s},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The list is cleared for each case, so each case sees only its own message.
        messages.clear();
        edit(k.field, [&](QDialog* e, cond*) {
            fillRange(e, 0, k.cells);
            press(e, u"okButton"_s);
            EXPECT_FALSE(e->isVisible());
        });
        EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
        EXPECT_EQ(condRows(), k.stored);
        // Numbers are stored as numbers, dates as the date text.
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE typeof(COALESCE(N_F_VAL, N_T_VAL)) NOT IN ('real', 'null')"
                           u" OR (D_F_VAL IS NOT NULL AND D_F_VAL NOT GLOB '[0-9][0-9][0-9][0-9]/[0-1][0-9]/[0-3][0-9]')"_s)
                      .toInt(),
                  0);
        // The set is emptied so the next case again stores under sno 1.
        c.execute(u"DELETE FROM SELECT_COND"_s);
    }
}

TEST_F(RangeCondTest, TheStoredBoundsSelectWhatTheyShould) {
    // Plain SQL over the stored rows: the same day is inside an inclusive range, and one day in from
    // an exclusive bound is the nearest date it lets in.
    edit(u"BIRTH"_s, [&](QDialog* e, cond*) {
        fillRange(e, 0, {u"2002/12/01"_s, u"1"_s, u"2002/12/01"_s, u"1"_s});
        // Clicking a complete row appends a new entry row, which makes row 1 exist for the second
        // range.
        click(e, 0);
        fillRange(e, 1, {u"2002/12/01"_s, u"2"_s, u"2002/12/03"_s, u"2"_s});
        press(e, u"okButton"_s);
    });
    // This is an ASSERT because the queries below need both rows to be present.
    ASSERT_EQ(condRows(), u"7/1:BIRTH D 2002/12/01/1 2002/12/01/1 | 7/2:BIRTH D 2002/12/01/2 2002/12/03/2"_s);
    // Method '1' compares inclusively and any other method exclusively. The dates compare as text,
    // which orders correctly because every stored date is zero-padded yyyy/mm/dd.
    auto selects = [&](int sno, const QString& day) {
        return c.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE SNO = ? AND "
                        u"(CASE D_F_METHOD WHEN '1' THEN ? >= D_F_VAL ELSE ? > D_F_VAL END) AND "
                        u"(CASE D_T_METHOD WHEN '1' THEN ? <= D_T_VAL ELSE ? < D_T_VAL END)"_s,
                        {sno, day, day, day, day})
                   .toInt() == 1;
    };
    // Row 1 runs inclusively from 2002/12/01 to 2002/12/01, so it admits that day and not the
    // next.
    EXPECT_TRUE(selects(1, u"2002/12/01"_s));
    EXPECT_FALSE(selects(1, u"2002/12/02"_s));
    // Row 2 runs exclusively from 12/01 to 12/03, so only 12/02 passes: 12/01 fails "> from" and
    // 12/03 fails "< to".
    EXPECT_FALSE(selects(2, u"2002/12/01"_s));
    EXPECT_TRUE(selects(2, u"2002/12/02"_s));
    EXPECT_FALSE(selects(2, u"2002/12/03"_s));
}

// Row numbers in the messages count grid rows from 1. For BIRTH the stored row, the good row and
// the bad row fill rows 1 to 3. For AGE the BIRTH row is not shown, so the bad row is row 2. New
// AGE rows take sno 2 and 3 because sno 1 is already taken.
TEST_F(RangeCondTest, ARefusedRowStopsOkBeforeAnythingIsDeleted) {
    const struct {
        const char* name;
        QString field;
        QStringList good;
        QStringList bad;
        QString message;
        QString stored;
    } cases[] = {
        {"dates one day apart, both exclusive", u"BIRTH"_s, {u"2002/12/01"_s, u"1"_s, {}, {}},
         {u"2002/12/01"_s, u"2"_s, u"2002/12/02"_s, u"2"_s}, u"第3行目：日付の指定が正しくありません"_s,
         u"7/1:BIRTH D 1990/01/01/1 1999/12/31/1 | 7/2:BIRTH D 2002/12/01/1 - | 7/3:BIRTH D 2002/12/01/1 2002/12/02/1"_s},
        {"a date that is none, typed where the method is missing", u"BIRTH"_s, {u"2002/12/01"_s, u"1"_s, {}, {}},
         {u"2002/12/01"_s, u"1"_s, u"2002/13/01"_s, {}}, u"第3行目：日付の指定が正しくありません"_s,
         u"7/1:BIRTH D 1990/01/01/1 1999/12/31/1 | 7/2:BIRTH D 2002/12/01/1 - | 7/3:BIRTH D 2002/12/01/1 2002/12/02/1"_s},
        {"numbers the wrong way round", u"AGE"_s, {u"1"_s, u"1"_s, {}, {}}, {u"10"_s, u"1"_s, u"9"_s, u"1"_s},
         u"第2行目：数字の指定が正しくありません"_s, u"7/1:BIRTH D 1990/01/01/1 1999/12/31/1 | 7/2:AGE N 1/1 - | 7/3:AGE N 10/1 -"_s},
        {"a number that is none", u"AGE"_s, {u"1"_s, u"1"_s, {}, {}}, {u"1; drop table field"_s, u"1"_s, {}, {}},
         u"第2行目：数字の指定が正しくありません"_s, u"7/1:BIRTH D 1990/01/01/1 1999/12/31/1 | 7/2:AGE N 1/1 - | 7/3:AGE N 10/1 -"_s},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        messages.clear();
        // Every case starts from the same single BIRTH row at sno 1.
        c.execute(u"DELETE FROM SELECT_COND"_s);
        addDate(1, u"BIRTH"_s, u"1990/01/01"_s, u"1999/12/31"_s);
        const bool date = k.field == u"BIRTH"_s;
        edit(k.field, [&](QDialog* e, cond* set) {
            grid::FlexGrid* g = gridOf(e);
            // The stored rows come first, so the last row is the blank entry row.
            const int first = g->rows() - 1;  // the entry row
            fillRange(e, first, k.good);
            click(e, first);
            fillRange(e, first + 1, k.bad);
            press(e, u"okButton"_s);
            EXPECT_EQ(messages.texts(), QStringList{k.message});
            EXPECT_TRUE(e->isVisible());
            // The check runs before any delete, so the editor's transaction still holds only the
            // BIRTH row.
            EXPECT_EQ(rowsSeenBy(set), 1);  // nothing deleted, nothing written
            // The transaction is still open, so the corrected OK below continues inside it.
            EXPECT_EQ(set->conn.transactionLevel(), 1);
            // The replacement is valid: inclusive dates one day apart, or a number bounded only
            // from below.
            fillRange(e, first + 1, date ? QStringList{u"2002/12/01"_s, u"1"_s, u"2002/12/02"_s, u"1"_s}
                                         : QStringList{u"10"_s, u"1"_s, {}, {}});
            press(e, u"okButton"_s);
            EXPECT_FALSE(e->isVisible());
        });
        EXPECT_EQ(condRows(), k.stored);
    }
}

// Two stored rows give editor rows numbered 1 and 2, plus an entry row numbered 3.
TEST_F(RangeCondTest, CancelUndoesEverything) {
    addDate(1, u"BIRTH"_s, u"1990/01/01"_s, u"1999/12/31"_s);
    addDate(2, u"BIRTH"_s, u"2000/01/01"_s, u"2000/12/31"_s);
    const QString before = condRows();
    edit(u"BIRTH"_s, [&](QDialog* e, cond* set) {
        EXPECT_EQ(rangeRows(gridOf(e)), (QStringList{u"1 D 1990/01/01 1 1999/12/31 1"_s,
                                                     u"2 D 2000/01/01 1 2000/12/31 1"_s, u"3 D    "_s}));
        // The flag is expected true on a field with stored rows and false (below) on one without
        // any.
        EXPECT_TRUE(set->cond_mode);
        gridOf(e)->selectRow(0);
        press(e, u"deleteButton"_s);
        // The delete is already visible to the editor's transaction, and cancel must undo it.
        EXPECT_EQ(rowsSeenBy(set), 1);
        press(e, u"cancelButton"_s);
        EXPECT_EQ(set->conn.transactionLevel(), 0);
    });
    EXPECT_EQ(condRows(), before);

    // A field without rows: OK on the bare entry row is an input error, and ｷｬﾝｾﾙ still leaves cleanly.
    messages.clear();
    edit(u"AGE"_s, [&](QDialog* e, cond* set) {
        EXPECT_FALSE(set->cond_mode);
        // The only row is the blank entry row, so OK has nothing to store and reports an input
        // error.
        press(e, u"okButton"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"入力に誤りがあります。"_s});
        EXPECT_TRUE(e->isVisible());
        press(e, u"cancelButton"_s);
        EXPECT_EQ(set->conn.transactionLevel(), 0);
    });
    EXPECT_EQ(condRows(), before);
}

// The trigger aborts any insert whose lower number is 13.
TEST_F(RangeCondTest, AFailingStatementKeepsTheStoredRowsAndTheWindow) {
    c.execute(u"CREATE TRIGGER refuse BEFORE INSERT ON SELECT_COND WHEN NEW.N_F_VAL = 13 "
              u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    // This stored AGE row at sno 1 becomes editor row 0, and row 1 is the entry row.
    c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_F_VAL, N_F_METHOD) VALUES (7, 1, 'AGE', 'N', 20, '1')"_s);
    edit(u"AGE"_s, [&](QDialog* e, cond* set) {
        fillRange(e, 1, {u"13"_s, u"1"_s, {}, {}});
        press(e, u"okButton"_s);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(u"異常な状態が発生しました"_s));
        EXPECT_TRUE(e->isVisible());
        // Only the work of this OK is taken back, and the editor's transaction stays open at level
        // 1.
        EXPECT_EQ(rowsSeenBy(set), 1);  // the delete of row 1 was taken back with the failed insert
        EXPECT_EQ(set->conn.transactionLevel(), 1);
        // The retried row is stored under sno 2, next after the stored row's sno 1.
        fillRange(e, 1, {u"14"_s, u"1"_s, {}, {}});
        press(e, u"okButton"_s);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(messages.texts().last(), u"設定完了！"_s);
    EXPECT_EQ(condRows(), u"7/1:AGE N 20/1 - | 7/2:AGE N 14/1 -"_s);
}

// Each typed text goes into both date cells, 5 and 7, through the cell editor. Return ends the
// edit and processEvents lets it finish. Every message therefore appears twice.
TEST_F(RangeCondTest, TheDateCellsAreCheckedAsTheyAreTaken) {
    const QString today = text::dateText(QDate::currentDate());
    const struct {
        const char* name;
        QString typed;
        QStringList messages;
        QString kept;
    } cases[] = {
        {"a date in full", u"2002/12/13"_s, {}, u"2002/12/13"_s},
        {"a short form becomes today", u"2002/1/5"_s, {u"日付無効.(フォーマット:)"_s + today}, today},
        {"a month 13 keeps its text", u"2002/13/01"_s, {u"日付無効.範囲エラー！"_s}, u"2002/13/01"_s},
    };
    edit(u"BIRTH"_s, [&](QDialog* e, cond*) {
        grid::FlexGrid* g = gridOf(e);
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            messages.clear();
            for (int col : {5, 7}) {
                doubleClick(e, 0, col);
                auto* edit = qobject_cast<QLineEdit*>(g->editWindow());
                ASSERT_NE(edit, nullptr);
                edit->setText(k.typed);
                QTest::keyClick(edit, Qt::Key_Return);
                QCoreApplication::processEvents();
                EXPECT_EQ(g->textMatrix(0, col), k.kept);
            }
            EXPECT_EQ(messages.texts(), k.messages + k.messages);
        }
        // Such a cell cannot be stored: OK refuses its row.
        messages.clear();
        // After the last case both date cells hold 2002/13/01. Giving the lower bound a method
        // makes the row count for OK, which refuses it instead of dropping the upper bound that
        // has no method.
        g->setTextMatrix(0, 6, u"1"_s);
        press(e, u"okButton"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"第1行目：日付の指定が正しくありません"_s});
        press(e, u"cancelButton"_s);
    });
    // Cancel follows the refusal, so nothing was ever committed.
    EXPECT_EQ(condRows(), QString());
}

// Rows 1 and 2 are stored, and row 2 of the grid is the entry row.
TEST_F(RangeCondTest, ClicksKeepOneEntryRowAtTheEnd) {
    addDate(1, u"BIRTH"_s, u"1990/01/01"_s, u"1999/12/31"_s);
    addDate(2, u"BIRTH"_s, u"2000/01/01"_s, u"2000/12/31"_s);
    edit(u"BIRTH"_s, [&](QDialog* e, cond*) {
        grid::FlexGrid* g = gridOf(e);
        click(e, 2);  // the blank entry row: nothing to do
        EXPECT_EQ(g->rows(), 3);
        fillRange(e, 2, {{}, {}, u"2001/01/01"_s, u"2"_s});
        // The entry row now holds a complete upper bound, so it keeps sno 3 and an entry row
        // numbered 4 is appended.
        click(e, 2);
        EXPECT_EQ(rangeRows(g).last(), u"4 D    "_s);
        // Values without methods, not last: the click takes the row off the grid, not off the table.
        g->setTextMatrix(0, 6, QString());
        g->setTextMatrix(0, 8, QString());
        // Row 0 leaves the grid before OK, so OK never deletes sno 1 and it is still stored
        // afterwards.
        click(e, 0);
        EXPECT_EQ(rangeRows(g), (QStringList{u"2 D 2000/01/01 1 2000/12/31 1"_s, u"3 D   2001/01/01 2"_s, u"4 D    "_s}));
        press(e, u"okButton"_s);
    });
    EXPECT_EQ(condRows(), u"7/1:BIRTH D 1990/01/01/1 1999/12/31/1 | 7/2:BIRTH D 2000/01/01/1 2000/12/31/1 | "
                          u"7/3:BIRTH D - 2001/01/01/2"_s);
}

}  // namespace

namespace {

// The methods' labels ("から（含まない）") show whole: the text wins over the designed width.
TEST_F(RangeCondTest, TheMethodLabelsShowWholeInTheirCells) {
    // With methods "2" and then "1", no cell of either editor may show clipped text after the
    // dialog is shown and laid out.
    for (const QString& field : {u"BIRTH"_s, u"AGE"_s}) {
        SCOPED_TRACE(field.toStdString());
        edit(field, [&](QDialog* e, cond*) {
            fillRange(e, 0, {u"10"_s, u"2"_s, u"20"_s, u"2"_s});
            e->show();
            QCoreApplication::processEvents();
            // The cell keeps the method code even while its label is drawn.
            EXPECT_EQ(gridOf(e)->textMatrix(0, 6), u"2"_s);
            EXPECT_EQ(grid::testing::cutCells(*gridOf(e)), QStringList());
            fillRange(e, 0, {u"10"_s, u"1"_s, u"20"_s, u"1"_s});
            EXPECT_EQ(grid::testing::cutCells(*gridOf(e)), QStringList());
            press(e, u"cancelButton"_s);
        });
    }
}

}  // namespace
