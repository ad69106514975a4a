/*
 * Tests TreeView's node API without showing the view: lookup by key, text, value and look,
 * navigation, removal, clearing, refused additions, images that follow the expanded state, moving
 * subtrees and selection. Each test starts from the SmallTree fixture; tests that loop over cases
 * needing untouched state build their own SmallTree per case. dump() compares the whole shape as a
 * string, so any misplaced, lost or extra node fails the check.
 */
#include "platform/tree/tests/SmallTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using tree::Node;
using tree::TreeView;

// No setup beyond SmallTree; the view is never shown here.
class TreeViewTest : public ::testing::Test, public SmallTree {};

// Each key gives its node with the right text and parent key, and keys that were never added,
// including a different case, give nullptr.
TEST_F(TreeViewTest, FindsEachNodeByKeyWithItsTextAndPlace) {
    const struct {
        QString key;
        QString text;
        QString parent;
    } cases[] = {
        {u"root"_s, u"アドレス帳"_s, u""_s}, {u"a"_s, u"得意先"_s, u"root"_s}, {u"a1"_s, u"東京"_s, u"a"_s},
        {u"a2"_s, u"大阪"_s, u"a"_s},        {u"b"_s, u"仕入先"_s, u"root"_s}, {u"b1"_s, u"部品"_s, u"b"_s},
        {u"b1x"_s, u"ねじ"_s, u"b1"_s},      {u"c"_s, u"個人"_s, u"root"_s},   {u"s"_s, u"検索条件"_s, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        Node* node = n(c.key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(TreeView::key(node), c.key);
        EXPECT_EQ(TreeView::text(node), c.text);
        // Top-level nodes have no parent; the test expects key of that null parent to be the empty
        // string.
        EXPECT_EQ(TreeView::key(TreeView::parentNode(node)), c.parent);
    }
    EXPECT_EQ(dump(), u"root(a(a1,a2),b(b1(b1x)),c),s"_s);
    EXPECT_EQ(view.node(u"A1"_s), nullptr);  // keys are case-sensitive
    EXPECT_EQ(view.node(u"zz"_s), nullptr);
    // One column and no header: the view shows just the labels.
    EXPECT_EQ(view.columnCount(), 1);
    EXPECT_TRUE(view.isHeaderHidden());
}

TEST_F(TreeViewTest, KeepsValuesAndTextsOnTheNode) {
    EXPECT_EQ(TreeView::value(n(u"a1"_s)), u""_s);  // until set
    TreeView::setValue(n(u"a1"_s), u"folder:12"_s);
    TreeView::setText(n(u"a1"_s), u"東京本社"_s);
    EXPECT_EQ(TreeView::value(n(u"a1"_s)), u"folder:12"_s);
    EXPECT_EQ(TreeView::text(n(u"a1"_s)), u"東京本社"_s);
    // Values are kept per node: setting a1's leaves a2's empty.
    EXPECT_EQ(TreeView::value(n(u"a2"_s)), u""_s);
    EXPECT_EQ(TreeView::key(n(u"a1"_s)), u"a1"_s);  // the key does not follow the text
    EXPECT_EQ(view.node(u"a1"_s), n(u"a1"_s));
}

// setLook sets point size, weight and text colour on column 0 of the node.
TEST_F(TreeViewTest, LookSetsSizeWeightAndColour) {
    view.setLook(n(u"a1"_s), 10.5, true, QColor(Qt::red));
    const QFont f = n(u"a1"_s)->font(0);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 10.5);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(n(u"a1"_s)->foreground(0).color(), QColor(Qt::red));

    view.setLook(n(u"a1"_s), 9, false, QColor(Qt::blue));  // a second look replaces the first
    EXPECT_DOUBLE_EQ(n(u"a1"_s)->font(0).pointSizeF(), 9.0);
    EXPECT_FALSE(n(u"a1"_s)->font(0).bold());
    EXPECT_EQ(n(u"a1"_s)->foreground(0).color(), QColor(Qt::blue));

    // No size keeps the tree's; no colour gives back the default text colour.
    view.setLook(n(u"a2"_s), 0, true, QColor());
    // A size of 0 takes the tree's own point size.
    EXPECT_DOUBLE_EQ(n(u"a2"_s)->font(0).pointSizeF(), view.font().pointSizeF());
    EXPECT_TRUE(n(u"a2"_s)->font(0).bold());
    // An invalid QColor clears ForegroundRole altogether rather than storing a colour.
    EXPECT_FALSE(n(u"a2"_s)->data(0, Qt::ForegroundRole).isValid());
}

// Every step is a static TreeView function taking a const Node*; each case is one step from one
// node, and each step must also map nullptr to nullptr.
TEST_F(TreeViewTest, NavigatesParentsSiblingsAndChildren) {
    using Step = Node* (*)(const Node*);
    const struct {
        const char* name;
        Step step;
        QString from;
        QString to;  // "" = none
    } cases[] = {
        {"parent", &TreeView::parentNode, u"a1"_s, u"a"_s},
        {"parent", &TreeView::parentNode, u"a"_s, u"root"_s},
        {"parent", &TreeView::parentNode, u"root"_s, u""_s},
        {"parent", &TreeView::parentNode, u"s"_s, u""_s},
        {"previous", &TreeView::previousSibling, u"a2"_s, u"a1"_s},
        {"previous", &TreeView::previousSibling, u"a1"_s, u""_s},
        {"previous", &TreeView::previousSibling, u"b"_s, u"a"_s},
        {"previous", &TreeView::previousSibling, u"s"_s, u"root"_s},
        {"previous", &TreeView::previousSibling, u"root"_s, u""_s},
        {"next", &TreeView::nextSibling, u"a1"_s, u"a2"_s},
        {"next", &TreeView::nextSibling, u"a2"_s, u""_s},  // not the parent's next sibling
        {"next", &TreeView::nextSibling, u"b"_s, u"c"_s},
        {"next", &TreeView::nextSibling, u"c"_s, u""_s},
        {"next", &TreeView::nextSibling, u"root"_s, u"s"_s},
        {"next", &TreeView::nextSibling, u"s"_s, u""_s},
        {"first child", &TreeView::firstChild, u"root"_s, u"a"_s},
        {"first child", &TreeView::firstChild, u"b1"_s, u"b1x"_s},
        {"first child", &TreeView::firstChild, u"c"_s, u""_s},
        {"last sibling", &TreeView::lastSibling, u"a"_s, u"c"_s},
        {"last sibling", &TreeView::lastSibling, u"a1"_s, u"a2"_s},
        {"last sibling", &TreeView::lastSibling, u"a2"_s, u"a2"_s},
        {"last sibling", &TreeView::lastSibling, u"b1x"_s, u"b1x"_s},
        {"last sibling", &TreeView::lastSibling, u"root"_s, u"s"_s},
        {"last sibling", &TreeView::lastSibling, u"s"_s, u"s"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + c.from.toStdString());
        // An empty to means the step finds nothing, so nullptr is expected.
        EXPECT_EQ(c.step(n(c.from)), c.to.isEmpty() ? nullptr : n(c.to));
        EXPECT_EQ(c.step(nullptr), nullptr);
    }
}

// Removing b takes b1 and b1x with it and frees all three keys; siblings such as c are untouched.
TEST_F(TreeViewTest, RemovingANodeTakesItsSubtreeAndFreesTheKeys) {
    view.removeNode(n(u"b"_s));
    EXPECT_EQ(dump(), u"root(a(a1,a2),c),s"_s);
    for (const QString& gone : {u"b"_s, u"b1"_s, u"b1x"_s}) EXPECT_EQ(view.node(gone), nullptr);
    EXPECT_EQ(TreeView::text(n(u"c"_s)), u"個人"_s);

    // A freed key may be used again, here under a different parent.
    Node* again = view.addNode(n(u"c"_s), u"b1x"_s, u"ボルト"_s, u"leaf"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(view.node(u"b1x"_s), again);
    EXPECT_EQ(dump(), u"root(a(a1,a2),c(b1x)),s"_s);

    view.removeNode(nullptr);  // nothing to do
    EXPECT_EQ(dump(), u"root(a(a1,a2),c(b1x)),s"_s);
}

// clearNodes empties the tree and forgets every key, so old keys can be added again.
TEST_F(TreeViewTest, ClearingForgetsEveryKey) {
    view.clearNodes();
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(view.node(u"root"_s), nullptr);
    EXPECT_EQ(view.node(u"b1x"_s), nullptr);
    ASSERT_NE(view.addNode(nullptr, u"a1"_s, u"東京"_s, u"leaf"_s), nullptr);
    EXPECT_EQ(dump(), u"a1"_s);
}

// An existing key is refused whether the new node would go under c or at top level, and the tree
// is left unchanged.
TEST_F(TreeViewTest, ARepeatedKeyAddsNothing) {
    for (const QString& used : {u"a1"_s, u"root"_s, u"s"_s}) {
        SCOPED_TRACE(used.toStdString());
        EXPECT_EQ(view.addNode(n(u"c"_s), used, u"別の名前"_s, u"leaf"_s), nullptr);
        EXPECT_EQ(view.addNode(nullptr, used, u"別の名前"_s, u"leaf"_s), nullptr);
    }
    EXPECT_EQ(dump(), u"root(a(a1,a2),b(b1(b1x)),c),s"_s);
    EXPECT_EQ(TreeView::text(n(u"a1"_s)), u"東京"_s);  // the first node keeps the key
}

// A parent belonging to another TreeView is refused, and that node gains no child.
TEST_F(TreeViewTest, AParentFromAnotherTreeAddsNothing) {
    TreeView other;
    Node* foreign = other.addNode(nullptr, u"x"_s, u"x"_s, u""_s);
    EXPECT_EQ(view.addNode(foreign, u"y"_s, u"y"_s, u""_s), nullptr);
    EXPECT_EQ(view.node(u"y"_s), nullptr);
    EXPECT_EQ(foreign->childCount(), 0);
}

// Empty keys may repeat and are never registered: node("") finds nothing, and removing one keyless
// node leaves its twin.
TEST_F(TreeViewTest, NodesWithoutAKeyMayRepeat) {
    Node* first = view.addNode(n(u"c"_s), u""_s, u"一"_s, u"leaf"_s);
    Node* second = view.addNode(n(u"c"_s), u""_s, u"二"_s, u"leaf"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(view.node(u""_s), nullptr);
    view.removeNode(first);
    EXPECT_EQ(n(u"c"_s)->childCount(), 1);
    EXPECT_EQ(view.node(u"c"_s), second->parent());
}

// b shows the open image while expanded and the closed one otherwise, whether expanded through the
// item or through expandItem.
TEST_F(TreeViewTest, ShowsTheExpandedImageWhileExpanded) {
    Node* b = n(u"b"_s);
    EXPECT_TRUE(shows(b, closed));
    b->setExpanded(true);  // by code, as the windows do when they open a folder
    EXPECT_TRUE(shows(b, open));
    b->setExpanded(false);
    EXPECT_TRUE(shows(b, closed));
    view.expandItem(b);
    EXPECT_TRUE(shows(b, open));
    EXPECT_TRUE(shows(n(u"a1"_s), leaf));

    // Without an expanded image the node keeps its image.
    Node* plain = view.addNode(nullptr, u"p"_s, u"p"_s, u"closed"_s);
    view.addNode(plain, u"p1"_s, u"p1"_s, u"leaf"_s);
    plain->setExpanded(true);
    EXPECT_TRUE(shows(plain, closed));
}

// Image names missing from the list give a null icon, and a name registered later is picked up by
// nodes that already use it.
TEST_F(TreeViewTest, AnImageMissingFromTheListShowsNone) {
    Node* odd = view.addNode(nullptr, u"odd"_s, u"odd"_s, u"nothing"_s, u"nothing either"_s);
    ASSERT_NE(odd, nullptr);
    view.addNode(odd, u"odd1"_s, u"odd1"_s, u""_s);
    EXPECT_TRUE(odd->icon(0).isNull());
    odd->setExpanded(true);
    EXPECT_TRUE(odd->icon(0).isNull());

    // Filling the list later gives the nodes their pictures.
    const QIcon late = solid(Qt::cyan);
    // Only the expanded name is now registered, so odd shows the new icon while expanded and none
    // again once collapsed.
    view.setImage(u"nothing either"_s, late);
    EXPECT_TRUE(shows(odd, late));
    odd->setExpanded(false);
    EXPECT_TRUE(odd->icon(0).isNull());
}

// b is moved as the last child of each target, or to the end of the top level, carrying its keys,
// value, look and expanded states, without itemExpanded being emitted.
TEST_F(TreeViewTest, MovingKeepsTheSubtreeWithItsKeysValuesLooksAndExpandedStates) {
    const struct {
        // An empty target means moveNode(b, nullptr), which puts b after s at the top level.
        QString to;  // "" = top level
        QString shape;
    } cases[] = {
        {u"c"_s, u"root(a(a1,a2),c(b(b1(b1x)))),s"_s},
        {u"a2"_s, u"root(a(a1,a2(b(b1(b1x)))),c),s"_s},
        {u""_s, u"root(a(a1,a2),c),s,b(b1(b1x))"_s},
        {u"s"_s, u"root(a(a1,a2),c),s(b(b1(b1x)))"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        SmallTree t;
        Node* b = t.n(u"b"_s);
        Node* b1 = t.n(u"b1"_s);
        Node* b1x = t.n(u"b1x"_s);
        t.n(u"root"_s)->setExpanded(true);
        b->setExpanded(true);
        b1->setExpanded(true);
        TreeView::setValue(b1x, u"v"_s);
        t.view.setLook(b1x, 11.5, true, QColor(Qt::darkRed));
        // Counts itemExpanded from here on, so the expanding above is not counted.
        QSignalSpy expandedSignals(&t.view, &QTreeWidget::itemExpanded);

        t.view.moveNode(b, c.to.isEmpty() ? nullptr : t.n(c.to));

        EXPECT_EQ(t.dump(), c.shape);
        EXPECT_EQ(t.view.node(u"b"_s), b);
        EXPECT_EQ(t.view.node(u"b1x"_s), b1x);
        // b is its own last sibling, so it was appended after any existing children of the target.
        EXPECT_EQ(TreeView::lastSibling(b), b);
        EXPECT_TRUE(b->isExpanded());
        EXPECT_TRUE(b1->isExpanded());
        // b1x has no children and was never expanded.
        EXPECT_FALSE(b1x->isExpanded());
        EXPECT_TRUE(shows(b, t.open));
        EXPECT_TRUE(shows(b1, t.open));
        EXPECT_EQ(TreeView::value(b1x), u"v"_s);
        EXPECT_DOUBLE_EQ(b1x->font(0).pointSizeF(), 11.5);
        EXPECT_EQ(b1x->foreground(0).color(), QColor(Qt::darkRed));
        EXPECT_EQ(expandedSignals.count(), 0);  // nothing opened in the user's eyes
    }
}

// b was collapsed before the move and stays so, while b1 inside it keeps its expanded state and
// open image.
TEST_F(TreeViewTest, MovingACollapsedNodeKeepsItCollapsed) {
    n(u"b1"_s)->setExpanded(true);  // inside a collapsed folder
    view.moveNode(n(u"b"_s), n(u"a"_s));
    EXPECT_FALSE(n(u"b"_s)->isExpanded());
    EXPECT_TRUE(shows(n(u"b"_s), closed));
    EXPECT_TRUE(n(u"b1"_s)->isExpanded());
    EXPECT_TRUE(shows(n(u"b1"_s), open));
}

// Moving a node onto itself or any of its descendants does nothing, and b's expanded state is left
// as it was.
TEST_F(TreeViewTest, RefusesToMoveANodeIntoItself) {
    const struct {
        QString node;
        QString to;
    } cases[] = {
        {u"b"_s, u"b"_s}, {u"b"_s, u"b1"_s}, {u"b"_s, u"b1x"_s}, {u"root"_s, u"a1"_s}, {u"root"_s, u"root"_s},
    };
    n(u"b"_s)->setExpanded(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.node + u" into "_s + c.to).toStdString());
        view.moveNode(n(c.node), n(c.to));
        EXPECT_EQ(dump(), u"root(a(a1,a2),b(b1(b1x)),c),s"_s);
        EXPECT_TRUE(n(u"b"_s)->isExpanded());
    }
}

// The moved node, or a node inside it, stays current and the only selected item.
TEST_F(TreeViewTest, AMovedNodeStaysCurrentAndSelected) {
    for (const QString& picked : {u"b"_s, u"b1x"_s}) {
        SCOPED_TRACE(picked.toStdString());
        SmallTree t;
        t.view.selectNode(t.n(picked));
        t.view.moveNode(t.n(u"b"_s), t.n(u"c"_s));
        EXPECT_EQ(t.view.currentItem(), t.n(picked));
        EXPECT_EQ(t.view.selectedNode(), t.n(picked));
        EXPECT_EQ(t.view.selectedItems().size(), 1);
    }
}

// selectNode reaches nodes inside collapsed folders, makes them current, keeps at most one
// selected, and nullptr clears the selection.
TEST_F(TreeViewTest, SelectsAndClears) {
    EXPECT_EQ(view.selectedNode(), nullptr);
    view.selectNode(n(u"b1x"_s));  // inside collapsed folders
    EXPECT_EQ(view.selectedNode(), n(u"b1x"_s));
    EXPECT_EQ(view.currentItem(), n(u"b1x"_s));
    view.selectNode(n(u"a"_s));
    EXPECT_EQ(view.selectedNode(), n(u"a"_s));
    EXPECT_EQ(view.selectedItems().size(), 1);
    view.selectNode(nullptr);
    EXPECT_EQ(view.selectedNode(), nullptr);
    EXPECT_TRUE(view.selectedItems().isEmpty());
}

}  // namespace
