/*
 * Tests what the shown view does with geometry: which node lies under a point, sideways scrolling
 * for a long label, the drop highlight, and the range of rows in view. OnScreen shows SmallTree
 * with root and b expanded; LongTree shows 200 top-level nodes in a window a few rows tall. Each
 * fixture waits for exposure, since row rectangles and scroll ranges exist only once the view is
 * laid out.
 */
#include "platform/tree/tests/SmallTree.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tree::Node;
using tree::TreeView;

// With a collapsed and b expanded, the shown rows are root, a, b, b1, c and s.
class OnScreen : public ::testing::Test, public SmallTree {
protected:
    void SetUp() override {
        view.resize(240, 320);
        n(u"root"_s)->setExpanded(true);
        n(u"b"_s)->setExpanded(true);  // a stays collapsed
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST_F(OnScreen, HitTestFindsTheNodeUnderEachRow) {
    // The rows in order, collapsed children left out.
    const QString shown[] = {u"root"_s, u"a"_s, u"b"_s, u"b1"_s, u"c"_s, u"s"_s};
    for (const QString& key : shown) {
        SCOPED_TRACE(key.toStdString());
        const QRect r = view.visualItemRect(n(key));
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(view.hitTest(r.center()), n(key));
        // The bottom-right pixel of a row still belongs to that row.
        EXPECT_EQ(view.hitTest(QPoint(r.right(), r.bottom())), n(key));
    }
    const QRect last = view.visualItemRect(n(u"s"_s));
    EXPECT_EQ(view.hitTest(QPoint(last.center().x(), last.bottom() + 1)), nullptr);  // below the last row
    // A point near the viewport's bottom lies under no row in this short tree.
    EXPECT_EQ(view.hitTest(QPoint(10, view.viewport()->height() - 2)), nullptr);
}

// A label longer than the pane is shown whole, the view scrolling sideways to it, never cut with "…".
TEST_F(OnScreen, ALongLabelIsShownWholeAndScrolledTo) {
    // A label wider than the 240-pixel pane.
    const QString label = u"新春のご案内[テキスト]とても長い名前のコンテンツ"_s;
    tree::Node* node = view.addNode(n(u"b"_s), u"long"_s, label, u"leaf"_s);
    ASSERT_NE(node, nullptr);
    // The column takes its width once the view has laid its rows out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.horizontalScrollBar()->maximum() > 0; }, 2000));
    const QFontMetrics metrics(view.font());
    ASSERT_GT(metrics.horizontalAdvance(label), view.viewport()->width());  // the case: wider than the pane
    // visualItemRect's left is shifted by the scroll value, so adding it back gives the row's
    // start in column coordinates; the column must reach past the end of the whole label, not be
    // cut at the pane.
    EXPECT_GE(view.columnWidth(0), view.visualItemRect(node).left() + metrics.horizontalAdvance(label) +
                                       view.horizontalScrollBar()->value());
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

// The drop highlight sits on one node at a time over the node's own background and puts it back
// when it leaves, while current node and selection stay on a.
TEST_F(OnScreen, DropHighlightMovesWithoutTouchingTheSelection) {
    const QBrush ownBackground(Qt::yellow);
    n(u"b"_s)->setBackground(0, ownBackground);
    view.selectNode(n(u"a"_s));
    const auto selectionIsA = [this] {
        EXPECT_EQ(view.currentItem(), n(u"a"_s));
        EXPECT_EQ(view.selectedItems(), QList<Node*>{n(u"a"_s)});
    };

    view.setDropHighlight(n(u"b"_s));
    EXPECT_EQ(view.dropHighlight(), n(u"b"_s));
    // While highlighted, b's own yellow background is replaced.
    EXPECT_NE(n(u"b"_s)->background(0), ownBackground);
    selectionIsA();

    view.setDropHighlight(n(u"c"_s));  // one node at a time
    EXPECT_EQ(view.dropHighlight(), n(u"c"_s));
    EXPECT_EQ(n(u"b"_s)->background(0), ownBackground);
    EXPECT_TRUE(n(u"c"_s)->background(0).style() != Qt::NoBrush);
    selectionIsA();

    view.setDropHighlight(n(u"a"_s));  // the selected node itself may be the target
    // c had no background of its own, so leaving it clears BackgroundRole rather than storing a
    // brush.
    EXPECT_FALSE(n(u"c"_s)->data(0, Qt::BackgroundRole).isValid());
    selectionIsA();

    view.setDropHighlight(nullptr);
    EXPECT_EQ(view.dropHighlight(), nullptr);
    EXPECT_FALSE(n(u"a"_s)->data(0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(n(u"b"_s)->background(0), ownBackground);
    selectionIsA();
}

// Removing the highlighted node, here through its folder, or clearing the tree clears
// dropHighlight.
TEST_F(OnScreen, RemovingTheHighlightedNodeDropsTheHighlight) {
    view.setDropHighlight(n(u"b1"_s));
    view.removeNode(n(u"b"_s));  // its folder
    EXPECT_EQ(view.dropHighlight(), nullptr);
    view.setDropHighlight(n(u"c"_s));  // no stale node to restore
    EXPECT_EQ(view.dropHighlight(), n(u"c"_s));
    view.clearNodes();
    EXPECT_EQ(view.dropHighlight(), nullptr);
}

// 200 nodes in a window that shows a few of them.
class LongTree : public ::testing::Test {
protected:
    TreeView view;
    QList<Node*> nodes;

    void SetUp() override {
        for (int i = 0; i < 200; ++i)
            nodes.append(view.addNode(nullptr, QString::number(i), QString(u"宛先 "_s + QString::number(i)), u""_s));
        view.resize(200, 120);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The tests treat every row as having the first row's height.
    int rowHeight() const { return view.visualItemRect(nodes.first()).height(); }
    qsizetype indexOf(Node* n) const { return nodes.indexOf(n); }
};

TEST_F(LongTree, FirstAndLastVisibleFollowTheScrolling) {
    ASSERT_GT(rowHeight(), 0);
    const int count = view.visibleCount();
    // Only whole rows count: for example a 100-pixel viewport with 20-pixel rows gives 5.
    EXPECT_EQ(count, view.viewport()->height() / rowHeight());
    ASSERT_GT(count, 1);
    // More than one row and far fewer than 200, so scrolling to the cases below is possible.
    ASSERT_LT(count, 50);

    const struct {
        int target;
        int first;
    } cases[] = {
        {50, 50},
        {0, 0},
        {120, 120},
        {199, 200 - count},  // the end cannot come up to the top
        {200 - count, 200 - count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        view.setFirstVisible(nodes.at(c.target));
        EXPECT_EQ(indexOf(view.firstVisible()), c.first);
        EXPECT_EQ(indexOf(view.lastVisible()), c.first + count - 1);
        // The first visible row starts exactly at the top of the viewport.
        EXPECT_EQ(view.visualItemRect(view.firstVisible()).top(), 0);
    }

    // A scroll bar value of 10 makes node 10 the first row, so the scroll bar counts in rows here.
    view.verticalScrollBar()->setValue(10);  // as the user scrolls
    EXPECT_EQ(indexOf(view.firstVisible()), 10);
}

TEST_F(LongTree, LastVisibleLeavesOutAPartlyShownRow) {
    const int row = rowHeight();
    // The window's height minus its viewport's height is the frame, added so the viewport ends up
    // five and a half rows tall.
    view.resize(200, view.height() - view.viewport()->height() + 5 * row + row / 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.viewport()->height(), 5 * row + row / 2);

    view.setFirstVisible(nodes.at(30));
    EXPECT_EQ(view.visibleCount(), 5);
    // With 5 whole rows from node 30, the last visible is node 34; node 35 is half shown and left
    // out.
    EXPECT_EQ(view.lastVisible(), nodes.at(34));
    EXPECT_EQ(view.hitTest(QPoint(5, 5 * row + 1)), nodes.at(35));  // shown, but only half
}

// An empty tree has no first or last visible node, yet visibleCount is still at least 1, and
// setFirstVisible(nullptr) must simply return.
TEST(EmptyTree, HasNoVisibleNodesButRoomForOne) {
    TreeView view;
    view.resize(200, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.firstVisible(), nullptr);
    EXPECT_EQ(view.lastVisible(), nullptr);
    EXPECT_GE(view.visibleCount(), 1);
    view.setFirstVisible(nullptr);
}

}  // namespace
