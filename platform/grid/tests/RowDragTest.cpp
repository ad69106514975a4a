#include "platform/grid/testing/DragRows.h"
#include "platform/grid/tests/GridFixture.h"

#include <QFrame>
#include <QScrollBar>

namespace {

using grid::FlexGrid;
using grid::testing::dragRow;
using grid::testing::gapPoint;
using grid::testing::rowPoint;
using namespace gridtest;

// Six rows "r0".."r5" in a shown grid whose rows may be dragged; the move handlers noted.
class RowDrag : public ::testing::Test {
protected:
    FlexGrid g;
    QStringList moves;
    bool cancel = false;

    void SetUp() override {
        g.setCols(2);
        for (int r = 0; r < 6; ++r) g.addItem(u"r"_s + QString::number(r) + u"\tx"_s);
        g.setMultiRowSelection(true);
        g.setRowDragging(true);
        showGrid(g);
        g.beforeMoveRow = [this](int row, int position, bool* refuse) {
            moves << u"before %1>%2 %3"_s.arg(row).arg(position).arg(selection());
            *refuse = cancel;
        };
        g.afterMoveRow = [this](int row, int position) { moves << u"after %1>%2"_s.arg(row).arg(position); };
    }
    QString order() const {
        QStringList rows;
        for (int r = 0; r < g.rows(); ++r) rows << g.textMatrix(r, 0).mid(1);
        return rows.join(QString());
    }
    QString selection() const {
        QStringList rows;
        for (int r : g.selectedRows()) rows << QString::number(r);
        return rows.join(u',');
    }
};

TEST_F(RowDrag, OneRowGoesWhereItIsDropped) {
    struct Case {
        const char* what;
        int row, gap;
        QString order;
        QStringList moves;
    };
    const QList<Case> cases{
        {"down, between two rows", 1, 4, u"023145"_s, {u"before 1>3 1"_s, u"after 1>3"_s}},
        {"down, after the last row", 0, 6, u"123450"_s, {u"before 0>5 0"_s, u"after 0>5"_s}},
        {"up, before the first row", 4, 0, u"401235"_s, {u"before 4>0 4"_s, u"after 4>0"_s}},
        {"up, between two rows", 5, 2, u"015234"_s, {u"before 5>2 5"_s, u"after 5>2"_s}},
        {"dropped on its own upper edge", 2, 2, u"012345"_s, {}},
        {"dropped on its own lower edge", 2, 3, u"012345"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int r = 0; r < 6; ++r) g.setTextMatrix(r, 0, u"r"_s + QString::number(r));
        g.selectRow(c.row == 0 ? 5 : 0);  // another row selected: the press selects the dragged one
        moves.clear();
        dragRow(g, c.row, gapPoint(g, c.gap));
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(moves, c.moves);
        const int at = int(c.order.indexOf(QString::number(c.row)));
        EXPECT_EQ(g.selectedRows(), QList<int>{at}) << "the row stays selected where it went";
        EXPECT_EQ(g.row(), at);
        EXPECT_EQ(g.textMatrix(at, 1), u"x"_s) << "its cells go with it";
    }
}

TEST_F(RowDrag, ARefusedMoveLeavesTheRows) {
    cancel = true;
    dragRow(g, 0, gapPoint(g, 3));
    EXPECT_EQ(order(), u"012345"_s);
    EXPECT_EQ(moves, QStringList{u"before 0>2 0"_s});
}

// The handler of a selection of several sees it whole, whichever of its rows was pressed; a click on
// one of them without a drag selects that row alone.
TEST_F(RowDrag, APressOnASelectionKeepsIt) {
    g.selectRange(1, 0, 3, 0);
    cancel = true;
    dragRow(g, 2, gapPoint(g, 6));
    EXPECT_EQ(moves, QStringList{u"before 2>5 1,2,3"_s});
    EXPECT_EQ(g.selectedRows(), (QList<int>{1, 2, 3}));

    Recorder events(g);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, rowPoint(g, 2));
    EXPECT_EQ(g.selectedRows(), QList<int>{2});
    EXPECT_EQ(events.only(u"click"_s), QStringList{u"click 2,0"_s});
}

// While the mouse is down past the drag distance a line stands between the rows it would drop between;
// a drag selects no rows on its way (as the view's own drag-selection would).
TEST_F(RowDrag, ALineShowsTheDropPlace) {
    auto* line = g.viewport()->findChild<QFrame*>(u"dropIndicator"_s);
    ASSERT_NE(line, nullptr);
    QWidget* v = g.viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, rowPoint(g, 0));
    QTest::mouseMove(v, rowPoint(g, 0) + QPoint(1, 0));
    EXPECT_FALSE(line->isVisible()) << "within the drag distance it is still a click";
    QTest::mouseMove(v, gapPoint(g, 4));
    EXPECT_TRUE(line->isVisible());
    EXPECT_NEAR(line->geometry().center().y(), g.rowViewportPosition(4), 2);
    EXPECT_EQ(g.selectedRows(), QList<int>{0});
    QTest::mouseRelease(v, Qt::LeftButton, {}, gapPoint(g, 4));
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(order(), u"123045"_s);
}

// Dragged past the lower edge, the grid scrolls on to the rows below, one a move.
TEST_F(RowDrag, PastTheEdgeTheRowsScroll) {
    for (int r = 6; r < 60; ++r) g.addItem(u"r"_s + QString::number(r) + u"\tx"_s);
    QWidget* v = g.viewport();
    const int lastShown = g.rowAt(v->height() - 1);
    QTest::mousePress(v, Qt::LeftButton, {}, rowPoint(g, 0));
    for (int i = 0; i < 20; ++i) QTest::mouseMove(v, QPoint(4 + i, v->height() + 5));
    EXPECT_GT(g.verticalScrollBar()->value(), 0);
    const int gap = g.rowAt(v->height() / 2);  // a row that was out of sight at the start
    EXPECT_GT(gap - 1, lastShown);
    QTest::mouseRelease(v, Qt::LeftButton, {}, gapPoint(g, gap));
    EXPECT_EQ(g.textMatrix(gap - 1, 0), u"r0"_s);
}

// Without row dragging (the default) the same mouse path selects the rows it passes and moves nothing;
// Shift and Ctrl keep selecting as ever.
TEST_F(RowDrag, OffItSelects) {
    g.setRowDragging(false);
    dragRow(g, 1, gapPoint(g, 4) + QPoint(0, 4));
    EXPECT_EQ(order(), u"012345"_s);
    EXPECT_EQ(moves, QStringList());
    EXPECT_EQ(g.selectedRows(), (QList<int>{1, 2, 3, 4}));

    g.setRowDragging(true);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, rowPoint(g, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(g, 2));
    EXPECT_EQ(g.selectedRows(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(order(), u"012345"_s);
}

}  // namespace
