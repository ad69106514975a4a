/*
 * Exercises TreeDragDrop both through mouse events and through its tracker calls. It covers when a
 * drag starts, where a drop lands, which drops never reach the move, scrolling at the view's
 * edges, the text-based own-subtree rule, and the SQL that gives a row a new parent. The fixture
 * records each move it is handed as a pair of keys.
 */
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "windowparts/TreeDragDrop.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// root 0 > A 1 > (B 2 > C 3), D 4, and E 5 with the text "A" under D.
class TreeDragDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* root = tree.addNode(nullptr, u"0"_s, u"全"_s, {});
        auto* a = tree.addNode(root, u"1"_s, u"A"_s, {});
        auto* b = tree.addNode(a, u"2"_s, u"B"_s, {});
        tree.addNode(b, u"3"_s, u"C"_s, {});
        auto* d = tree.addNode(root, u"4"_s, u"D"_s, {});
        tree.addNode(d, u"5"_s, u"A"_s, {});
        tree.expandAll();
        tree.resize(200, 300);
        tree.show();
    }
    tree::Node* n(const char16_t* key) { return tree.node(QString::fromUtf16(key)); }
    QPoint at(const char16_t* key) { return tree.visualItemRect(n(key)).center(); }
    // A move reports no changed button, only the buttons held, as Qt does for mouse moves; a press
    // or release reports the left button.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), tree.viewport()->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &e);
    }

    tree::TreeView tree;
    QList<QPair<QString, QString>> moves;  // (dragged, target) keys
    // Declared after tree, so the tracker is built on a tree that already exists.
    TreeDragDrop dnd{&tree, [this](tree::Node* dragged, tree::Node* target) {
                         moves << qMakePair(tree::TreeView::key(dragged), tree::TreeView::key(target));
                     }};
};

TEST_F(TreeDragDropTest, ADragWithTheMouseMovesOntoTheHighlightedNode) {
    // The events go to the viewport, where the view's own mouse events arrive.
    send(QEvent::MouseButtonPress, at(u"3"), Qt::LeftButton);
    EXPECT_EQ(tree.selectedNode(), n(u"3"));
    send(QEvent::MouseMove, at(u"4"), Qt::LeftButton);
    EXPECT_TRUE(dnd.dragging());
    EXPECT_EQ(tree.dropHighlight(), n(u"4"));
    send(QEvent::MouseButtonRelease, at(u"4"), Qt::NoButton);
    EXPECT_FALSE(dnd.dragging());
    EXPECT_EQ(tree.dropHighlight(), nullptr);
    EXPECT_EQ(moves, (QList<QPair<QString, QString>>{{u"3"_s, u"4"_s}}));
}

TEST_F(TreeDragDropTest, NoDragWithoutTheLeftButtonOrANode) {
    // Two pixels above the viewport's bottom lies below the six expanded rows, so no node is under
    // the press.
    send(QEvent::MouseButtonPress, QPoint(5, tree.viewport()->height() - 2), Qt::LeftButton);  // below the nodes
    EXPECT_EQ(dnd.dragNode(), nullptr);
    send(QEvent::MouseMove, at(u"4"), Qt::LeftButton);
    EXPECT_FALSE(dnd.dragging());
    dnd.mouseDown(at(u"2"));
    // Only the left button on its own starts a drag; the right button, alone or with the left,
    // does not.
    dnd.mouseMove(Qt::RightButton);
    EXPECT_FALSE(dnd.dragging());
    dnd.mouseMove(Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(dnd.dragging());
}

TEST_F(TreeDragDropTest, DropsOnNothingOrOnTheSameTextMoveNothing) {
    dnd.mouseDown(at(u"1"));
    dnd.mouseMove(Qt::LeftButton);
    // Node 1 and node 5 both read "A", so the sameNode check in TreeDragDrop keeps this drop from
    // the move.
    dnd.dragOver(at(u"5"));  // another node with the text "A"
    dnd.dragDrop();
    dnd.mouseDown(at(u"2"));
    dnd.mouseMove(Qt::LeftButton);
    // Over empty space no node is highlighted, and the drop moves nothing.
    dnd.dragOver(QPoint(5, tree.viewport()->height() - 2));
    EXPECT_EQ(tree.dropHighlight(), nullptr);
    dnd.dragDrop();
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_FALSE(dnd.dragging());
}

TEST(TreeDragDropRules, OwnSubtreeByTextUpToTheRoot) {
    tree::TreeView t;
    auto* root = t.addNode(nullptr, u"0"_s, u"X"_s, {});
    auto* a = t.addNode(root, u"1"_s, u"A"_s, {});
    auto* b = t.addNode(a, u"2"_s, u"B"_s, {});
    auto* c = t.addNode(b, u"3"_s, u"C"_s, {});
    auto* other = t.addNode(root, u"4"_s, u"B"_s, {});  // same text as 2
    auto* x = t.addNode(root, u"5"_s, u"X"_s, {});       // same text as the root
    auto* under = t.addNode(x, u"6"_s, u"U"_s, {});
    // isOwnSubtree compares texts along the target's ancestors and stops below the root. Node 4
    // "B" onto C counts as its own subtree because C's parent 2 also reads "B". x onto c does not,
    // even though the root reads "X".
    const struct {
        tree::Node* dragged;
        tree::Node* target;
        bool own;
    } cases[] = {
        {a, c, true},       // a grandchild
        {a, b, true},       // a child
        {b, c, true},       // its own child
        {other, c, true},   // another node with the same text stands on the way
        {c, a, false},      // up the tree
        {a, root, false},   // the root accepts anything
        {x, c, false},      // the root's text does not count: the walk stops below it
        {x, under, true},   // its own child
        {b, under, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(treedrag::isOwnSubtree(k.dragged, k.target), k.own)
            << t.key(k.dragged).toStdString() << " onto " << t.key(k.target).toStdString();
}

TEST(TreeDragDropRules, DraggingScrollsAtTheEdges) {
    tree::TreeView t;
    tree::Node* parent = t.addNode(nullptr, u"0"_s, u"root"_s, {});
    // Sixty children in a 150-pixel view leave rows out of sight, so the view can scroll both
    // ways.
    for (int i = 1; i <= 60; ++i) t.addNode(parent, QString::number(i), u"n%1"_s.arg(i), {});
    t.expandAll();
    t.resize(160, 150);
    t.show();
    TreeDragDrop d(&t, [](tree::Node*, tree::Node*) {});
    d.mouseDown(t.visualItemRect(t.node(u"1"_s)).center());
    d.mouseMove(Qt::LeftButton);
    tree::Node* top = t.firstVisible();
    tree::Node* last = t.lastVisible();
    // Hovering over the last visible row scrolls one row down; the next dragOver, on the new first
    // row, scrolls one row back.
    d.dragOver(t.visualItemRect(last).center());
    EXPECT_EQ(t.firstVisible(), t.itemBelow(top));  // one row down
    d.dragOver(t.visualItemRect(t.firstVisible()).center());
    EXPECT_EQ(t.firstVisible(), top);  // and one row up again
    d.dragDrop();
}

TEST(MoveNodeTemplate, FilledPerTableWithBoundValues) {
    const treedrag::TreeTable folders{u"FOLDER"_s, u"P_FOLDER_NO"_s, u"FOLDER_NO"_s};
    EXPECT_EQ(treedrag::moveNodeSql(folders), u"UPDATE FOLDER SET P_FOLDER_NO = ? WHERE FOLDER_NO = ?"_s);
    EXPECT_EQ(treedrag::moveNodeSql({u"REPLACE"_s, u"P_REPLACE_NO"_s, u"REPLACE_NO"_s}),
              u"UPDATE REPLACE SET P_REPLACE_NO = ? WHERE REPLACE_NO = ?"_s);
    // A temporary book holds FOLDER. Only row 12 takes parent 5, which shows the values are bound
    // as the new parent first, then the node.
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"t.lmdb"_s, {}));
    for (int no : {5, 12})
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (?, 0, 'f', 0)"_s, {no});
    treedrag::moveNodeRow(c, folders, 5, 12);
    EXPECT_EQ(c.scalar(u"SELECT P_FOLDER_NO FROM FOLDER WHERE FOLDER_NO = 12"_s).toInt(), 5);
    EXPECT_EQ(c.scalar(u"SELECT P_FOLDER_NO FROM FOLDER WHERE FOLDER_NO = 5"_s).toInt(), 0);
}

}  // namespace
