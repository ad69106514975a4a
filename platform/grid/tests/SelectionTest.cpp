/*
 * Tests how FlexGrid selects rows: the current row, single and multi-row selection by clicks with
 * modifier keys, selectRow and selectRange, and a selection that follows a moved row. They also
 * cover the selChange callback, including when a data-source refresh drops the selection, click
 * and dblClick reports, and redraw switched off. The Selection fixture shows a three-column grid
 * of eight rows. It creates its Recorder last, so the recorded events start from a filled, shown
 * grid and are read back with take() and only().
 */
#include "platform/grid/tests/GridFixture.h"

namespace {

using grid::FlexGrid;
using namespace gridtest;

class Selection : public ::testing::Test {
protected:
    FlexGrid g;
    std::unique_ptr<Recorder> events;

    void SetUp() override {
        g.setCols(3);
        for (int r = 0; r < 8; ++r) g.addItem(QString(u"行"_s + QString::number(r) + u"\tx\ty"_s));
        showGrid(g);
        events = std::make_unique<Recorder>(g);
    }

    // Clicks column 0 of the given row in the viewport, with no modifier keys unless some are
    // passed.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, modifiers, centre(g, row, 0));
    }
};

// Neither a shown grid without rows nor a filled grid that was never shown has a current row.
// selectRow(-1) clears the selection back to none.
TEST(NoSelection, NoCurrentRowWithoutRowsOrBeforeShowing) {
    FlexGrid g;
    g.setCols(2);
    showGrid(g);
    EXPECT_EQ(g.row(), -1);
    EXPECT_EQ(g.selectedRows(), QList<int>());

    FlexGrid filled;
    filled.setCols(2);
    filled.addItem(u"a\tb"_s);
    EXPECT_EQ(filled.row(), -1);
    filled.selectRow(0);
    filled.selectRow(-1);  // none again
    EXPECT_EQ(filled.row(), -1);
    EXPECT_EQ(filled.selectedRows(), QList<int>());
}

// Without multi-row selection, Control and Shift clicks still replace the selection, so only the
// last clicked row remains.
TEST_F(Selection, SingleByDefaultEvenWithControlHeld) {
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    clickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(g.selectedRows(), QList<int>{5});
    EXPECT_EQ(g.row(), 5);
}

// Trace: a click on 6 gives {6}, Control-clicks on 1 and 3 add them, and Shift+4 adds 4. The list
// comes back in ascending order whatever the click order, and the last clicked row is current.
TEST_F(Selection, SeveralRowsWhenAllowedInAscendingOrder) {
    g.setMultiRowSelection(true);
    clickRow(6);
    clickRow(1, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(g.selectedRows(), (QList<int>{1, 3, 4, 6}));
    EXPECT_EQ(g.row(), 4);

    g.setMultiRowSelection(false);  // back to one: the current row stays the selection
    EXPECT_EQ(g.selectedRows(), QList<int>{4});
}

TEST_F(Selection, SelectRowMakesTheRowCurrentAndTheOnlySelection) {
    g.setMultiRowSelection(true);
    g.selectRange(1, 0, 3, 2);
    g.selectRow(6);
    EXPECT_EQ(g.selectedRows(), QList<int>{6});
    EXPECT_EQ(g.row(), 6);
    g.selectRow(99);  // no such row: nothing changes
    EXPECT_EQ(g.selectedRows(), QList<int>{6});
}

// Each case selects whole rows in ascending order even though the columns are moved, hidden and
// given as 2..0. The current row is row1 as passed, so 5..3 makes 5 current.
TEST_F(Selection, SelectRangeTakesWholeRowsAndMakesTheFirstCurrent) {
    const struct {
        int row1;
        int row2;
        QList<int> rows;
        int current;
    } cases[] = {
        {2, 4, {2, 3, 4}, 2},
        {5, 3, {3, 4, 5}, 5},  // given backwards
        {7, 7, {7}, 7},
    };
    g.setColPosition(0, 2);
    g.setColHidden(1, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row1 << ".." << c.row2);
        g.selectRange(c.row1, 2, c.row2, 0);
        EXPECT_EQ(g.selectedRows(), c.rows);
        EXPECT_EQ(g.row(), c.current);
    }
}

// Moving row 0 to the end shifts the selected rows 1 and 2 up to 0 and 1.
TEST_F(Selection, SelectedRowsFollowARowMove) {
    g.setMultiRowSelection(true);
    g.selectRange(1, 0, 2, 0);
    g.moveRow(0, 7);
    EXPECT_EQ(g.selectedRows(), (QList<int>{0, 1}));
}

// Selecting the already selected row 2 again sends nothing. A click sends exactly one selChange
// among its other events, and Down moves the current row from 4 to 5 with one.
TEST_F(Selection, SelChangeComesWithEachChange) {
    g.selectRow(2);
    EXPECT_EQ(events->take(), QStringList{u"selChange"_s});
    g.selectRow(2);
    EXPECT_EQ(events->take(), QStringList());
    clickRow(4);
    EXPECT_EQ(events->only(u"selChange"_s).size(), 1);
    events->take();
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(events->take(), QStringList{u"selChange"_s});
    EXPECT_EQ(g.row(), 5);
}

// A refresh that drops the selected rows, and unsetting the data source, each send one selChange
// that already sees an empty selection. A refresh with nothing selected sends none.
TEST(BoundSelection, ARefreshThatDropsTheSelectionSaysSo) {
    FakeSource source;
    source.rows = 5;
    FlexGrid g;
    g.setMultiRowSelection(true);
    g.setDataSource(&source);
    showGrid(g);
    int changes = 0;
    QList<int> seen{-1};
    g.selChange = [&] {
        ++changes;
        seen = g.selectedRows();
    };
    g.selectRange(1, 0, 3, 0);
    changes = 0;
    source.rows = 2;  // rows deleted
    g.refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, QList<int>());
    g.refresh();  // nothing was selected: nothing to say
    EXPECT_EQ(changes, 1);

    g.selectRow(0);
    changes = 0;
    g.setDataSource(nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, QList<int>());
}

TEST_F(Selection, ClicksReportRowAndPosition) {
    g.setColPosition(2, 0);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 3, 1));
    gridtest::doubleClick(g.viewport(), centre(g, 4, 2));
    // Lets the queued click and dblClick events arrive before they are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(events->only(u"click"_s).first(), u"click 3,1"_s);
    EXPECT_EQ(events->only(u"dblClick"_s), QStringList{u"dblClick 4,2"_s});
}

// With redraw off only painting stops: the added row (8 become 9) and the changed cell still take
// effect.
TEST_F(Selection, RedrawOffHoldsPaintingOnly) {
    g.setRedraw(false);
    EXPECT_FALSE(g.updatesEnabled());
    EXPECT_FALSE(g.viewport()->updatesEnabled());
    g.addItem(u"追加"_s);
    g.setTextMatrix(0, 1, u"変更"_s);
    g.setRedraw(true);
    EXPECT_TRUE(g.viewport()->updatesEnabled());
    EXPECT_EQ(g.rows(), 9);
    EXPECT_EQ(g.textMatrix(0, 1), u"変更"_s);
}

}  // namespace
