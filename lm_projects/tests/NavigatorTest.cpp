/*
 * Checks how the navigator builds its tree from PROJECT and which buttons each kind of node
 * enables. Also checks what it shows when the book cannot be opened, and how nodes move through
 * MoveNode and through dragging with the tree's DragTracker. Folders become blue nodes under the
 * root key 0. Projects, and rows of any other kind, become green project nodes. An accepted move
 * changes P_PRJNO and the tree together, and a refused one changes neither.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "platform/tree/DragTracker.h"


namespace {

// With no rows only the root is shown, drawn in (200,160,50), and only close (13) is on before any
// click. Choosing the root turns on add folder (1) and add project (5).
TEST_F(ProjectsTest, AnEmptyTableShowsTheRootAloneWithOnlyCloseOn) {
    navigate([&](Prj_Nav& nav) {
        EXPECT_EQ(nav.windowTitle(), u"送信ジョブ管理"_s);
        EXPECT_EQ(shape(nav), u"0:ジョブ"_s);
        EXPECT_EQ(node(nav, 0)->foreground(0).color(), QColor(200, 160, 50));
        EXPECT_EQ(enabled(nav), u"0000000001"_s);
        EXPECT_NE(nav.EngineConnect, nullptr);
        click(nav, 0);
        EXPECT_EQ(enabled(nav), u"1001000001"_s);
        EXPECT_EQ(nav.NodeKey(), u"0"_s);
        EXPECT_EQ(nav.jobGrid->rows(), 0);
        // Button 13 closes the navigator, ending its modal loop without reject.
        nav.button(13)->trigger();
        EXPECT_FALSE(nav.isVisible());
    });
}

// Children sit under the node whose key matches their P_PRJNO, in PRJ_NO order, so b comes before
// a at the root. A row whose parent number does not exist (999), or which is its own parent, never
// appears. The unknown kind X is drawn as a project.
TEST_F(ProjectsTest, RowsShowUnderTheirParentsInNumberOrderAndUnreachableRowsNever) {
    const int b = addRow(0, u"F"_s, u"b"_s);
    const int a = addRow(0, u"P"_s, u"a"_s);
    const int inner = addRow(b, u"F"_s, u"内"_s);
    const int p1 = addRow(inner, u"P"_s, u"p1"_s);
    const int child = addRow(a, u"P"_s, u"under a project"_s);
    const int odd = addRow(0, u"X"_s, u"odd kind"_s);
    addRow(999, u"F"_s, u"orphan"_s);
    const int self = addRow(0, u"F"_s, u"self"_s);
    // This makes self its own parent, which leaves it with no path from the root.
    c.execute(u"UPDATE PROJECT SET P_PRJNO=? WHERE PRJ_NO=?"_s, {self, self});
    navigate([&](Prj_Nav& nav) {
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:b[%3:内[%4:p1]] %2:a[%5:under a project] %6:odd kind]"_s.arg(b).arg(a).arg(inner).arg(p1).arg(child).arg(odd));
        EXPECT_EQ(node(nav, b)->foreground(0).color(), QColor(0, 0, 255));
        EXPECT_EQ(node(nav, a)->foreground(0).color(), QColor(0, 80, 0));
        EXPECT_EQ(tree::TreeView::image(node(nav, odd)), u"project"_s);
        // A project node's value is its own number, while a folder's is 0.
        EXPECT_EQ(tree::TreeView::value(node(nav, odd)), QString::number(odd));
        EXPECT_EQ(tree::TreeView::value(node(nav, b)), u"0"_s);
        EXPECT_EQ(node(nav, p1)->font(0).pointSize(), 10);
        EXPECT_FALSE(node(nav, p1)->font(0).bold());
        EXPECT_TRUE(node(nav, inner)->isExpanded());
        const struct {
            int key;
            const char16_t* buttons;
        } clicks[] = {{b, u"1111000001"}, {a, u"0000110001"}, {0, u"1001000001"}, {inner, u"1111000001"}};
        // A project without job rows enables edit (6), delete (7) and close only.
        for (const auto& k : clicks) {
            click(nav, k.key);
            EXPECT_EQ(enabled(nav), QString::fromUtf16(k.buttons)) << k.key;
            EXPECT_EQ(nav.NodeKey(), QString::number(k.key));
            EXPECT_EQ(nav.CurrentNode(), node(nav, k.key));
        }
        nav.reject();
    });
}

// The book file is deleted and the fixture's own connection closed, so opening fails. One message
// says why, and the tree holds the root alone.
TEST_F(ProjectsTest, ABookThatCannotBeOpenedShowsWhyAndTheRootAlone) {
    QFile::remove(dir.filePath(u"book.lmdb"_s));
    c.close();
    navigate([&](Prj_Nav& nav) {
        EXPECT_EQ(shape(nav), u"0:ジョブ"_s);
        EXPECT_EQ(messages.texts().size(), 1);
        nav.reject();
    });
}

// MoveNode(source, target) returns false and changes nothing in three cases. A target inside the
// source's own subtree is refused with the message. A project target, or the root as source, is
// refused silently. An accepted move puts the node last among the target's children, in the table
// and the tree alike.
TEST_F(ProjectsTest, MovesGoUnderFoldersAndTheRootOnlyAndNeverIntoTheirOwnSubtree) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(f, u"F"_s, u"g"_s);
    const int h = addRow(g, u"F"_s, u"h"_s);
    const int p = addRow(0, u"P"_s, u"p"_s);
    const int q = addRow(h, u"P"_s, u"q"_s);
    navigate([&](Prj_Nav& nav) {
        const QString before = rows();
        // Into its own subtree: refused with the message; a project or the root: nothing at all.
        EXPECT_FALSE(nav.MoveNode(node(nav, f), node(nav, h)));
        EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
        EXPECT_FALSE(nav.MoveNode(node(nav, f), node(nav, g)));
        messages.clear();
        EXPECT_FALSE(nav.MoveNode(node(nav, f), node(nav, p)));
        // The root cannot be moved, and that refusal shows no message.
        EXPECT_FALSE(nav.MoveNode(node(nav, 0), node(nav, f)));
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(rows(), before);

        // A project and a folder with its subtree, both in table and tree.
        EXPECT_TRUE(nav.MoveNode(node(nav, q), node(nav, 0)));
        EXPECT_TRUE(nav.MoveNode(node(nav, g), node(nav, 0)));
        // h keeps g as its parent; only g's own P_PRJNO changed.
        EXPECT_EQ(rows(), u"%1<0:F f %2<0:F g %3<%2:F h %4<0:P p %5<0:P q"_s.arg(f).arg(g).arg(h).arg(p).arg(q));
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:f %4:p %5:q %2:g[%3:h]]"_s.arg(f).arg(g).arg(h).arg(p).arg(q));
        // Onto its own parent: it stays there, last.
        EXPECT_TRUE(nav.MoveNode(node(nav, f), node(nav, 0)));
        EXPECT_EQ(shape(nav), u"0:ジョブ[%4:p %5:q %2:g[%3:h] %1:f]"_s.arg(f).arg(g).arg(h).arg(p).arg(q));
        nav.reject();
    });
}

// Two folders share one name, and the drop still moves the dragged node, two, under the target,
// one. A drop onto the dragged node itself changes nothing and shows nothing.
TEST_F(ProjectsTest, NodesWithTheSameNameAreDraggedOntoEachOtherLikeAnyOthers) {
    const int one = addRow(0, u"F"_s, u"同じ"_s);
    const int two = addRow(0, u"F"_s, u"同じ"_s);
    navigate([&](Prj_Nav& nav) {
        auto* drag = nav.projectTree->findChild<tree::DragTracker*>();
        ASSERT_NE(drag, nullptr);
        // This replays a left-button drag: press on the source's centre, move with the button down
        // to start dragging, hover over the target's centre, then drop.
        const auto dropOn = [&](int from, int to) {
            drag->mouseDown(nav.projectTree->visualItemRect(node(nav, from)).center());
            drag->mouseMove(Qt::LeftButton);
            drag->dragOver(nav.projectTree->visualItemRect(node(nav, to)).center());
            drag->dragDrop();
        };
        dropOn(two, one);
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:同じ[%2:同じ]]"_s.arg(one).arg(two));
        EXPECT_EQ(rows(), u"%1<0:F 同じ %2<%1:F 同じ"_s.arg(one).arg(two));
        // Onto itself: nothing.
        dropOn(two, two);
        EXPECT_EQ(rows(), u"%1<0:F 同じ %2<%1:F 同じ"_s.arg(one).arg(two));
        EXPECT_TRUE(messages.texts().isEmpty());
        nav.reject();
    });
}

// When the trigger aborts the update, the error is shown and both folders stay at the root, as
// they are in the table.
TEST_F(ProjectsTest, AMoveTheTableRefusesIsShownAndNotMadeInTheTree) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(0, u"F"_s, u"g"_s);
    c.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON PROJECT BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    navigate([&](Prj_Nav& nav) {
        auto* drag = nav.projectTree->findChild<tree::DragTracker*>();
        drag->mouseDown(nav.projectTree->visualItemRect(node(nav, g)).center());
        drag->mouseMove(Qt::LeftButton);
        drag->dragOver(nav.projectTree->visualItemRect(node(nav, f)).center());
        drag->dragDrop();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().at(0).contains(u"refused"_s));
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:f %2:g]"_s.arg(f).arg(g));
        nav.reject();
    });
}

}  // namespace
