/*
 * Tests the main window's address list grid against a six-address book that ListTest builds in
 * SetUp, plus one test that starts from an empty book. Each test drives the grid through menu
 * actions, header sorts, the tree's node click, and the search and column-choice windows. It reads
 * the grid through FlexGrid accessors and the fixture helpers. It checks the result both on screen
 * and in the book's FIELD and ADDRESS_INFO tables, through a second connection. Row positions
 * depend on the query that the last sort or node choice left in RecordSource, so tests sort or
 * choose a node before reading rows by position.
 */
#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "lumaro/frmDispField.h"
#include "lumaro/frmSearch.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/Timers.h"
#include "platform/forms/Twips.h"
#include "platform/forms/testing/Typing.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/testing/CutCaptions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A book with NAME1, NAME2, MAIL1, BIRTH, AGE, DM, NOTE and six addresses; condition set 9 lists ages
// over 30 (three of them).
class ListTest : public MainWindowTest {
protected:
    // Twenty characters with no break, stored as address 2's NAME2, so a column that fits it must
    // open wider than a short caption.
    const QString kLongName = u"長谷川部長代理東日本営業本部第一営業部課"_s;  // 20 characters
    // Each connection lives only inside its block, so it ends before OpenDatabase opens the book
    // and the first listing already shows these rows.
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"list.lmdb"_s);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            // Addresses 1 to 6 have ages 25 41 33 19 52 30. Only addresses 3 and 6 have notes
            // holding the search keyword used later.
            const struct {
                int no;
                const char16_t* name1;
                int age;
                const char16_t* note;
            } people[] = {{1, u"佐藤", 25, u"a"}, {2, u"鈴木", 41, u"b"}, {3, u"高橋", 33, u"検索語"},
                          {4, u"田中", 19, u"c"}, {5, u"伊藤", 52, u"d"}, {6, u"渡辺", 30, u"検索語も"}};
            for (const auto& p : people) {
                c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, AGE, NOTE) VALUES (?, ?, ?, ?)"_s,
                          {p.no, QString::fromUtf16(p.name1), p.age, QString::fromUtf16(p.note)});
                // Each address also gets an unmarked ADDRESS_INFO row. The empty-book test shows
                // that an address whose ADDRESS_INFO row is deleted drops off the list.
                c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s,
                          {p.no});
            }
            c.execute(u"UPDATE ADDRESS SET NAME2 = ?, BIRTH = '2026/12/14' WHERE ADDRESS_NO = 2"_s, {kLongName});
            // A hidden MAIL1 and a stored NAME1 width of 2400 twips are what
            // ColumnsFollowTheFieldTable expects to see.
            c.execute(u"UPDATE FIELD SET HIDDEN = TRUE WHERE FIELD_ID = 'MAIL1'"_s);
            c.execute(u"UPDATE FIELD SET COLSIZE = 2400 WHERE FIELD_ID = 'NAME1'"_s);
            c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '30代以上', 9)"_s);
            // Condition set 9 on folder 1 tests AGE with method '2' and value 30. With these ages
            // it lists addresses 2, 3 and 5; address 6, aged exactly 30, stays out.
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_F_METHOD, N_F_VAL) "
                      u"VALUES (9, 1, 'AGE', 'N', '2', 30)"_s);
        }
        window->OpenDatabase(path);
        // The pointer is read after OpenDatabase, and a test that opens the book again reads it
        // anew.
        grid = window->lvListView;
    }
    // Keys of the visible columns in grid order, so hidden ADDRESS_NO and MAIL1 are left out.
    QStringList shownKeys() const {
        QStringList out;
        for (int col = 0; col < grid->cols(); ++col)
            if (!grid->colHidden(col)) out << grid->colKey(col);
        return out;
    }
    // Display texts of one column, top row first. The column is found by field key, so the helper
    // still works after columns are reordered.
    QStringList column(const QString& key) const {
        QStringList out;
        const int col = grid->colIndex(key);
        for (int row = 0; row < grid->rows(); ++row) out << grid->textMatrix(row, col);
        return out;
    }
    // Reads marks from the book over a fresh connection, not from the grid, so it shows what the
    // mark commands stored, in ascending address number.
    QList<int> marked() {
        QList<int> out;
        db::Connection c(basCommon::MakeConnectString(path));
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE ORDER BY ADDRESS_NO"_s);
             !rs.eof(); rs.moveNext())
            out << rs.value(0).toInt();
        return out;
    }
    // Selects the tree node keyed by the number and runs the window's NodeClick as a click would.
    // Key 1 is the condition folder, and the tests use key 0 to list every address again.
    void choose(int key) {
        window->tvTreeView->selectNode(window->tvTreeView->node(QString::number(key)));
        window->NodeClick(window->tvTreeView->node(QString::number(key)));
    }
    QString path;
    grid::FlexGrid* grid = nullptr;
};

TEST_F(ListTest, ColumnsFollowTheFieldTable) {
    EXPECT_EQ(grid->rows(), 6);
    EXPECT_EQ(shownKeys(), (QStringList{u"MARK"_s, u"NAME1"_s, u"NAME2"_s, u"BIRTH"_s, u"AGE"_s, u"DM"_s, u"NOTE"_s}));
    // Column 0 is the hidden address number, MARK follows at 1, and the fields take their table
    // order after it.
    EXPECT_EQ(grid->colKey(0), u"ADDRESS_NO"_s);
    EXPECT_TRUE(grid->colHidden(0));
    EXPECT_EQ(grid->colKey(4), u"MAIL1"_s);  // in its place, hidden
    EXPECT_TRUE(grid->colHidden(4));
    // Column 2 is NAME1, so this checks its caption.
    EXPECT_EQ(grid->headerText(2), u"姓"_s);
    // A stored width is kept (through whole pixels).
    EXPECT_NEAR(grid->colWidth(grid->colIndex(u"NAME1"_s)), 2400, 15);
    EXPECT_EQ(column(u"NAME1"_s).front(), u"佐藤"_s);
}

// Columns without a stored width open showing their caption and the first page's values; the tick column
// is narrow.
TEST_F(ListTest, ColumnsOpenWideEnoughForTheirCaptionsAndValues) {
    // Guards the premise that the long name is 20 characters, which the width checks below rely
    // on.
    ASSERT_EQ(kLongName.size(), 20);
    const QFontMetrics body(grid->font());
    const QFontMetrics head(grid->horizontalHeader()->font());
    // colWidth is in twips, so it is converted to pixels before comparing with QFontMetrics
    // advances.
    const auto shown = [&](const QString& key) { return forms::twipsToPixels(grid->colWidth(grid->colIndex(key))); };
    for (const QString& key : shownKeys()) {
        // NAME1 is skipped because its stored 2400 twips take precedence over any fit.
        if (key != u"NAME1"_s) {
            EXPECT_GE(shown(key), head.horizontalAdvance(grid->headerText(grid->colIndex(key)))) << key.toStdString();
        }
    }
    EXPECT_GE(shown(u"NAME2"_s), body.horizontalAdvance(kLongName));
    for (const QString& key : shownKeys())
        for (int row = 0; key != u"NAME1"_s && row < grid->rows(); ++row)
            EXPECT_GE(shown(key), body.horizontalAdvance(grid->textMatrix(row, grid->colIndex(key)))) << key.toStdString();
    // The tick column is at least one style indicator wide, and at most 24 pixels beyond the
    // larger of its caption width and 24 pixels.
    EXPECT_GE(shown(u"MARK"_s), grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid));
    EXPECT_LE(shown(u"MARK"_s), std::max(head.horizontalAdvance(grid->headerText(grid->colIndex(u"MARK"_s))), 24) + 24);
}

// A stored width narrower than its caption, or the tick column's own fit, never cuts a caption.
TEST_F(ListTest, NoCaptionIsCutByItsWidth) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // At 96 dpi, 60 twips is 4 pixels, a stored width below the NOTE caption.
        c.execute(u"UPDATE FIELD SET COLSIZE = 60 WHERE FIELD_ID = 'NOTE'"_s);
    }
    // Reopening applies the stored width. processEvents lets the header lay out before cutCaptions
    // measures it.
    window->OpenDatabase(path);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid::testing::cutCaptions(*window), QStringList());
}

TEST_F(ListTest, HeaderClicksSortAscendingThenDescending) {
    const int age = grid->colIndex(u"AGE"_s);
    // Each beforeSort on the same column flips the order: ascending, then descending, then
    // ascending again, with ages 19 to 52.
    grid->beforeSort(age, nullptr);
    EXPECT_EQ(column(u"AGE"_s), (QStringList{u"19"_s, u"25"_s, u"30"_s, u"33"_s, u"41"_s, u"52"_s}));
    grid->beforeSort(age, nullptr);
    EXPECT_EQ(column(u"AGE"_s), (QStringList{u"52"_s, u"41"_s, u"33"_s, u"30"_s, u"25"_s, u"19"_s}));
    grid->beforeSort(age, nullptr);
    EXPECT_EQ(column(u"AGE"_s).front(), u"19"_s);
    // The order is kept in the record source query, as an ORDER BY on alias A.
    EXPECT_TRUE(window->db.RecordSource.endsWith(u" ORDER BY A.[AGE]"_s));

    choose(1);  // a condition set keeps its condition under the order
    grid->beforeSort(grid->colIndex(u"NAME1"_s), nullptr);
    // The condition query is rebuilt by MakeListSql for set 9 with the new order appended, so the
    // list keeps its three rows.
    EXPECT_EQ(window->db.RecordSource,
              basCommon::MakeListSql(window->db.ConnectionString, 9, 0, false) + u" ORDER BY A.[NAME1]"_s);
    EXPECT_EQ(grid->rows(), 3);

    grid->beforeSort(1, nullptr);  // the mark column does not sort
    EXPECT_TRUE(window->db.RecordSource.endsWith(u" ORDER BY A.[NAME1]"_s));
}

TEST_F(ListTest, YesNoFieldsShowAsTickBoxes) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // DM becomes true for addresses 2 and 5 only.
        c.execute(u"UPDATE ADDRESS SET DM = (ADDRESS_NO IN (2, 5))"_s);
    }
    const auto ticks = [&](const QString& key) {
        QString out;
        const int col = grid->colIndex(key);
        for (int row = 0; row < grid->rows(); ++row)
            out += grid->textMatrix(row, col).isEmpty() ? (grid->isChecked(row, col) ? u'1' : u'0') : u'?';
        return out;
    };
    grid->beforeSort(grid->colIndex(u"AGE"_s), nullptr);  // ages 19 25 30 33 41 52: addresses 4 1 6 3 2 5
    EXPECT_EQ(ticks(u"DM"_s), u"000011"_s);
    EXPECT_EQ(column(u"AGE"_s).front(), u"19"_s);  // the other columns keep their texts

    choose(1);  // through a condition set's query too: addresses 2 3 5
    // Of addresses 2, 3 and 5, only 2 and 5 have DM, so there are two ticks in three rows.
    EXPECT_EQ(ticks(u"DM"_s).count(u'1'), 2);
    EXPECT_EQ(ticks(u"DM"_s).size(), 3);

    // The grid only shows them: a click on one stores nothing.
    const int dm = grid->colIndex(u"DM"_s);
    // Takes the first unticked row. The grid refuses the change, so the box reads unticked right
    // after.
    const int unticked = static_cast<int>(ticks(u"DM"_s).indexOf(u'0'));
    grid->setChecked(unticked, dm, true);
    EXPECT_FALSE(grid->isChecked(unticked, dm));

    // Moved by the column choice, the tick boxes go with the field and not with the place.
    choose(0);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        const QVariant name1 = c.scalar(u"SELECT DISP_SEQNO FROM FIELD WHERE FIELD_ID = 'NAME1'"_s);
        const QVariant dmSeq = c.scalar(u"SELECT DISP_SEQNO FROM FIELD WHERE FIELD_ID = 'DM'"_s);
        // Swapping the two DISP_SEQNO values puts DM in NAME1's place at column 2 and NAME1 in
        // DM's.
        c.execute(u"UPDATE FIELD SET DISP_SEQNO = ? WHERE FIELD_ID = 'NAME1'"_s, {dmSeq});
        c.execute(u"UPDATE FIELD SET DISP_SEQNO = ? WHERE FIELD_ID = 'DM'"_s, {name1});
    }
    window->SetList();
    EXPECT_EQ(grid->colKey(2), u"DM"_s);
    EXPECT_EQ(ticks(u"DM"_s).count(u'1'), 2);
    EXPECT_EQ(column(u"NAME1"_s).front(), u"佐藤"_s);
    // NAME1, now away from the place that held ticks, shows its text and no tick.
    EXPECT_FALSE(grid->isChecked(0, grid->colIndex(u"NAME1"_s)));
}

TEST_F(ListTest, MarksOnSelectedAndOnAllListedRows) {
    window->menuItem(u"mnuEditSetMark"_s)->trigger();  // nothing selected
    EXPECT_TRUE(marked().isEmpty());
    // Record editing needs a selected row.
    EXPECT_FALSE(window->menuItem(u"mnuEditUpdateRecord"_s)->isEnabled());

    // In the default order, rows 1 and 2 across all columns are addresses 2 and 3.
    grid->selectRange(1, 0, 2, grid->cols() - 1);
    EXPECT_TRUE(window->menuItem(u"mnuEditUpdateRecord"_s)->isEnabled());
    EXPECT_TRUE(window->toolButton(u"DeleteRecord"_s)->isEnabled());
    window->menuItem(u"mnuEditSetMark"_s)->trigger();
    EXPECT_EQ(marked(), (QList<int>{2, 3}));
    // Row 1, column 1 is the MARK tick for address 2, which the grid refreshes after marking.
    EXPECT_TRUE(grid->isChecked(1, 1));
    grid->selectRow(1);
    window->menuItem(u"mnuEditDeleteMark"_s)->trigger();
    EXPECT_EQ(marked(), (QList<int>{3}));

    choose(1);  // only the listed addresses
    window->menuItem(u"mnuEditAllSetMark"_s)->trigger();
    // Address 3 was still marked, and 2 and 5 join it. Addresses 1, 4 and 6, outside the folder,
    // stay unmarked.
    EXPECT_EQ(marked(), (QList<int>{2, 3, 5}));
    choose(0);
    // Back on the full list, clearing all marks removes every mark.
    window->menuItem(u"mnuEditAllDeleteMark"_s)->trigger();
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(ListTest, ResizedWidthsAreStored) {
    const int col = grid->colIndex(u"NOTE"_s);
    // col is used as a visual position, and logicalIndex maps it to the section to resize, by 300
    // pixels as a drag would.
    grid->horizontalHeader()->resizeSection(grid->horizontalHeader()->logicalIndex(col), 300);  // as the user does
    db::Connection c(basCommon::MakeConnectString(path));
    // The new width is written back to FIELD.COLSIZE in twips and matches the grid within one
    // twip.
    EXPECT_NEAR(c.scalar(u"SELECT COLSIZE FROM FIELD WHERE FIELD_ID = 'NOTE'"_s).toInt(), grid->colWidth(col), 1);
    // At 96 dpi, 300 pixels is 4500 twips.
    EXPECT_GT(grid->colWidth(col), 4000);
}

TEST_F(ListTest, ARequeryShowsNewAddressesHalfASecondLater) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (7, '新人')"_s);
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (7, FALSE, '2026/12/14')"_s);
    }
    // StartListRequery only arms the 500 ms timer, so the grid still has six rows right after the
    // call. qWaitFor runs events for up to 5 s until the seventh row appears, and by then the
    // timer has stopped.
    window->StartListRequery();
    EXPECT_EQ(window->TimerForEntry->interval(), 500);
    EXPECT_EQ(grid->rows(), 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 7; }, 5000));
    EXPECT_FALSE(window->TimerForEntry->isEnabled());
}

// A book opened empty (a new book): its first addresses, and every longer value after them, widen the
// columns the user never sized.
TEST_F(MainWindowTest, UnsizedColumnsFollowTheAddressesListed) {
    // Built on MainWindowTest rather than ListTest, so the book starts with no addresses.
    const QString empty = makeBook(u"empty.lmdb"_s);
    window->OpenDatabase(empty);
    grid::FlexGrid* grid = window->lvListView;
    ASSERT_EQ(grid->rows(), 0);
    const QString family = u"長谷川部長代理"_s, given = u"東日本営業本部第一営業部課"_s;
    {
        db::Connection c(basCommon::MakeConnectString(empty));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2) VALUES (1, ?, ?)"_s, {family, given});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (1, FALSE, '2026/12/14')"_s);
    }
    window->StartListRequery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 1; }, 5000));
    const QFontMetrics body(grid->font());
    for (const auto& [key, value] : {std::pair{u"NAME1"_s, family}, std::pair{u"NAME2"_s, given}})
        EXPECT_GE(forms::twipsToPixels(grid->colWidth(grid->colIndex(key))), body.horizontalAdvance(value)) << key.toStdString();

    // Later addresses with longer values widen the columns the user never sized; one the user sized keeps
    // its width, and nothing narrows.
    const QString longer = u"東日本営業本部第一営業部第二課長代理補佐"_s;
    // Setting NAME2 to 700 twips and storing 700 in COLSIZE makes it a user-sized column. The grid
    // keeps whole pixels, so later checks compare against the read-back width, not 700.
    grid->setColWidth(grid->colIndex(u"NAME2"_s), 700);
    const int sized = grid->colWidth(grid->colIndex(u"NAME2"_s));  // at whole pixels
    db::Connection c(basCommon::MakeConnectString(empty));
    c.execute(u"UPDATE FIELD SET COLSIZE = 700 WHERE FIELD_ID = 'NAME2'"_s);
    // NAME1's width before the longer name arrives, used to show the column never narrows.
    const int familyWidth = grid->colWidth(grid->colIndex(u"NAME1"_s));
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2) VALUES (2, ?, ?)"_s, {longer, longer});
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2) VALUES (3, '林', '一')"_s);
    c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (2, FALSE, '2026/12/14'), "
              u"(3, FALSE, '2026/12/14')"_s);
    window->StartListRequery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 3; }, 5000));
    EXPECT_GE(forms::twipsToPixels(grid->colWidth(grid->colIndex(u"NAME1"_s))), body.horizontalAdvance(longer));
    EXPECT_EQ(grid->colWidth(grid->colIndex(u"NAME2"_s)), sized);
    // Removing address 2's ADDRESS_INFO row takes it off the list, so the longest NAME1 value is
    // gone from the grid.
    c.execute(u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = 2"_s);
    window->StartListRequery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }, 5000));
    EXPECT_GT(grid->colWidth(grid->colIndex(u"NAME1"_s)), familyWidth);  // kept while the list is open
}

TEST_F(ListTest, SearchFindsTheNextRow) {
    window->menuItem(u"mnuEditSearch"_s)->trigger();
    // instance returns the one search window bound to this grid, which the menu action has shown.
    frmSearch& search = frmSearch::instance(grid);
    EXPECT_TRUE(search.isVisible());
    search.keywordEdit->setText(u"検索語"_s);
    const QList<QList<int>> expected{{2}, {5}, {5}, {2}};  // the third finds nothing and changes nothing
    // Row 2 is address 3 and row 5 is address 6, the two notes holding the keyword. After the miss
    // on the third click, the fourth finds row 2 again.
    for (const QList<int>& rows : expected) {
        search.findNextButton->click();
        EXPECT_EQ(grid->selectedRows(), rows);
    }
    search.keywordEdit->setText(u"佐藤"_s);  // a new keyword starts at the top
    search.findNextButton->click();
    EXPECT_EQ(grid->selectedRows(), QList<int>{0});
    search.keywordEdit->setText(u"2026/12/14"_s);  // only in a hidden column
    search.fromTopCheck->setChecked(true);
    search.findNextButton->click();
    EXPECT_EQ(grid->selectedRows(), QList<int>{0});
    // The from-top box clears itself after the search it started.
    EXPECT_FALSE(search.fromTopCheck->isChecked());
    search.keywordEdit->setText(u"ｻﾄｳ"_s);  // exact: no half-width match for full-width text
    search.findNextButton->click();
    EXPECT_EQ(grid->selectedRows(), QList<int>{0});

    window->menuItem(u"mnuEditSearch"_s)->trigger();
    EXPECT_EQ(&frmSearch::instance(grid), &search);  // one window
    // Stop closes the window, and processEvents lets queued events run before TearDown.
    search.stopButton->click();
    QCoreApplication::processEvents();
}

// The window is no dialog, so its drawn default takes no Enter by itself: Enter in the keyword box (or on
// the tick box) finds the next row; on a focused button it presses that button.
TEST_F(ListTest, EnterInTheSearchFindsTheNextRow) {
    window->menuItem(u"mnuEditSearch"_s)->trigger();
    frmSearch& search = frmSearch::instance(grid);
    // A QPointer becomes null if the window is deleted, so the final check holds whether stop
    // hides or deletes it.
    const QPointer<frmSearch> open = &search;
    search.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
    ASSERT_EQ(QApplication::focusWidget(), search.keywordEdit);
    // Sends Enter to whichever widget has focus: Key_Enter with the keypad modifier, Key_Return
    // otherwise.
    const auto enter = [](Qt::KeyboardModifiers mods = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, mods & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, mods);
    };
    formstesting::typeText(search.keywordEdit, u"検索語"_s);
    enter();
    EXPECT_EQ(grid->selectedRows(), QList<int>{2});
    enter(Qt::KeypadModifier);
    EXPECT_EQ(grid->selectedRows(), QList<int>{5});
    // With from-top set, Enter on the tick box searches from the top and finds row 2, the first
    // match.
    search.fromTopCheck->setFocus(Qt::TabFocusReason);
    search.fromTopCheck->setChecked(true);
    enter();
    EXPECT_EQ(grid->selectedRows(), QList<int>{2});
    // Enter on the focused stop button presses it, closing the window without another search, so
    // row 2 stays selected.
    search.stopButton->setFocus(Qt::TabFocusReason);
    enter();
    QCoreApplication::processEvents();
    const QWidget* left = open.data();
    EXPECT_TRUE(!left || !left->isVisible());
    EXPECT_EQ(grid->selectedRows(), QList<int>{2});
}

TEST_F(ListTest, SearchStaysClearOfTheRowItFindsAndEscapeClosesIt) {
    window->menuItem(u"mnuEditSearch"_s)->trigger();
    QPointer<frmSearch> search = &frmSearch::instance(grid);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(search.data()));
    // Screen rectangle of a whole row: the first cell's top and height mapped to global
    // coordinates, across the viewport's full width.
    const auto rowOnScreen = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        return QRect(grid->viewport()->mapToGlobal(QPoint(0, cell.top())), QSize(grid->viewport()->width(), cell.height()));
    };
    // Over the row the search finds first.
    search->move(rowOnScreen(2).left() + 10, rowOnScreen(2).top() - search->frameGeometry().height() / 2);
    ASSERT_TRUE(search->frameGeometry().intersects(rowOnScreen(2)));
    search->keywordEdit->setText(u"検索語"_s);
    search->findNextButton->click();
    ASSERT_EQ(grid->selectedRows(), QList<int>{2});
    // After finding row 2, the window has moved off it.
    EXPECT_FALSE(search->frameGeometry().intersects(rowOnScreen(2)));

    QTest::keyClick(search->keywordEdit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // After Escape in the keyword box, no visible top-level widget named frmSearch remains.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.cbegin(), windows.cend(), [](const QWidget* w) {
        return w->objectName() == u"frmSearch"_s && w->isVisible();
    }));
}

TEST_F(ListTest, ColumnChoiceIsStoredAndApplied) {
    // onModal scripts the dialog that the menu action opens, and the handler does its work while
    // the dialog is modal.
    dialogs.onModal([](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"fieldGrid"_s);
        EXPECT_EQ(d->windowTitle(), u"表示項目選択"_s);
        // Seven rows, one per field from NAME1 to NOTE in display order; ADDRESS_NO and MARK are
        // not offered.
        ASSERT_EQ(fg->rows(), 7);
        // Only the tick and the name show: a narrow tick column, the name to the grid's right edge.
        d->show();
        QCoreApplication::processEvents();
        EXPECT_LT(fg->columnWidth(0), fg->viewport()->width() / 3);
        EXPECT_GE(fg->columnViewportPosition(2) + fg->columnWidth(2), fg->viewport()->width());
        EXPECT_FALSE(fg->isChecked(2, 0));  // MAIL1 is hidden
        fg->setChecked(0, 0, false);        // hide NAME1
        fg->selectRow(3);                   // BIRTH to the top
        // Three clicks on up move BIRTH from row 3 to row 0.
        for (int i = 0; i < 3; ++i) d->findChild<QPushButton*>(u"upButton"_s)->click();
        d->findChild<QPushButton*>(u"upButton"_s)->click();  // at the top: nothing moves
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEnvDispField"_s)->trigger();
    // NAME1 is now hidden and BIRTH comes first; NAME2 through NOTE keep their order.
    EXPECT_EQ(shownKeys(), (QStringList{u"MARK"_s, u"BIRTH"_s, u"NAME2"_s, u"AGE"_s, u"DM"_s, u"NOTE"_s}));
    EXPECT_EQ(grid->colKey(2), u"BIRTH"_s);
    db::Connection c(basCommon::MakeConnectString(path));
    QStringList order;
    // FIELD rows in DISP_SEQNO order, each suffixed + for shown or - for hidden, show that the
    // choice was stored and not only applied.
    for (db::Recordset rs = c.query(u"SELECT FIELD_ID, HIDDEN FROM FIELD ORDER BY DISP_SEQNO"_s); !rs.eof(); rs.moveNext())
        order << rs.text(u"FIELD_ID"_s) + (rs.value(u"HIDDEN"_s).toBool() ? u"-"_s : u"+"_s);
    EXPECT_EQ(order, (QStringList{u"BIRTH+"_s, u"NAME1-"_s, u"NAME2+"_s, u"MAIL1-"_s, u"AGE+"_s, u"DM+"_s, u"NOTE+"_s}));

    // Cancel stores nothing; the print mode only changes the caption.
    frmDispField::IsPrintMode = true;
    dialogs.onModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"印刷項目の設定"_s);
        // Row 0 is now BIRTH. It is unticked and the change is then cancelled.
        d->findChild<grid::FlexGrid*>(u"fieldGrid"_s)->setChecked(0, 0, false);
        d->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    window->menuItem(u"mnuEnvDispField"_s)->trigger();
    // IsPrintMode is static, so it is reset here rather than left set for later tests.
    frmDispField::IsPrintMode = false;
    EXPECT_EQ(c.scalar(u"SELECT HIDDEN FROM FIELD WHERE FIELD_ID = 'BIRTH'"_s).toBool(), false);
}

}  // namespace

// Opening the book again lists it as the first time: columns found by their field ids, saved widths kept.
TEST_F(ListTest, ReopeningTheBookKeepsColumnKeysAndSavedWidths) {
    // The grid pointer from SetUp is read again after reopening.
    window->OpenDatabase(path);
    grid = window->lvListView;
    ASSERT_GE(grid->colIndex(u"NAME1"_s), 0);
    // Uses the same one-pixel tolerance as on first open.
    EXPECT_NEAR(grid->colWidth(grid->colIndex(u"NAME1"_s)), 2400, 15);
    EXPECT_GE(grid->colIndex(u"NAME2"_s), 0);
}
