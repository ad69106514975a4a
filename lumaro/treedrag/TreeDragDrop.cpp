/*
 * Moves tree nodes by dragging, driven by the mouse events of the tree's viewport. A press
 * remembers the node under the pointer, and a move with the left button starts the drag. Later
 * moves highlight the node under the pointer and scroll one row at the top or bottom edge. On
 * release, the dragged and highlighted nodes go to the move callback. The free functions compare
 * nodes by text, detect drops into the dragged node's own subtree, and build the UPDATE that gives
 * a node's row its new parent.
 */
#include "TreeDragDrop.h"

#include "Connection.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

TreeDragDrop::TreeDragDrop(tree::TreeView* tree, MoveNode moveNode)
    : QObject(tree), tree_(tree), moveNode_(std::move(moveNode)) {
    // The filter sits on the viewport because an item view receives its mouse events there.
    tree_->viewport()->installEventFilter(this);
}

void TreeDragDrop::mouseDown(const QPoint& pos) {
    dragNode_ = tree_->hitTest(pos);
    if (dragNode_) tree_->selectNode(dragNode_);
}

void TreeDragDrop::mouseMove(Qt::MouseButtons buttons) {
    // Only the left button alone starts a drag, and a press on empty space leaves no drag node.
    if (buttons == Qt::LeftButton && dragNode_) {
        dragging_ = true;
        tree_->viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void TreeDragDrop::dragOver(const QPoint& pos) {
    if (!dragging_) return;
    tree::Node* under = tree_->hitTest(pos);
    tree_->setDropHighlight(under);
    if (under) scrollAtEdge(under);
}

void TreeDragDrop::scrollAtEdge(tree::Node* under) {
    tree::Node* top = tree_->firstVisible();
    if (!top) return;
    if (under == tree_->lastVisible()) {
        // Over the last visible row, the view scrolls down one row.
        if (tree::Node* second = tree_->itemBelow(top)) tree_->setFirstVisible(second);
        return;
    }
    if (under != top) return;
    // The node just above the top one, as the tree draws it.
    tree::Node* above = tree::TreeView::previousSibling(top);
    if (above) {
        // The row drawn above the top row is the deepest last child inside the previous sibling's
        // expanded subtree, or the parent when there is no previous sibling.
        while (above->isExpanded() && tree::TreeView::firstChild(above))
            above = tree::TreeView::lastSibling(tree::TreeView::firstChild(above));
    } else {
        above = tree::TreeView::parentNode(top);
    }
    if (above) tree_->setFirstVisible(above);
}

void TreeDragDrop::dragDrop() {
    tree::Node* target = tree_->dropHighlight();
    tree::Node* dragged = dragNode_;
    // The drag state is cleared before the callback runs, so whatever the callback does sees no
    // highlight and no drag in progress.
    tree_->setDropHighlight(nullptr);
    dragging_ = false;
    tree_->viewport()->unsetCursor();
    // A release away from any node leaves no highlight, so nothing moves.
    if (target && dragged && !treedrag::sameNode(target, dragged)) moveNode_(dragged, target);
}

bool TreeDragDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tree_->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            mouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            // The press goes on to the tree, which still selects the node.
            return false;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragging_) mouseMove(mouse->buttons());
            if (dragging_) {
                dragOver(mouse->position().toPoint());
                return true;  // no rubber band or selection change while dragging
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragDrop();
                return true;
            }
            return false;
        default:
            return false;
    }
}

namespace treedrag {

bool sameNode(const tree::Node* a, const tree::Node* b) {
    return a && b && tree::TreeView::text(a) == tree::TreeView::text(b);
}

bool isOwnSubtree(const tree::Node* dragged, const tree::Node* target, const QString& rootKey) {
    // Starts at the target's parent, because dragDrop already refuses the target itself; the root
    // is never compared.
    for (const tree::Node* n = tree::TreeView::parentNode(target); n && tree::TreeView::key(n) != rootKey;
         n = tree::TreeView::parentNode(n))
        if (sameNode(n, dragged)) return true;
    return false;
}

QString moveNodeSql(const TreeTable& t) {
    QString sql = u"UPDATE %tablename SET %parentkey = %p_val WHERE %key = %val"_s;
    sql.replace(u"%tablename"_s, t.table).replace(u"%parentkey"_s, t.parentKey).replace(u"%key"_s, t.key);
    // For example, FOLDER, P_FOLDER_NO and FOLDER_NO give "UPDATE FOLDER SET P_FOLDER_NO = ? WHERE
    // FOLDER_NO = ?", bound as new parent then node.
    return sql.replace(u"%p_val"_s, u"?"_s).replace(u"%val"_s, u"?"_s);
}

void moveNodeRow(db::Connection& c, const TreeTable& t, qint64 newParent, qint64 node) {
    c.execute(moveNodeSql(t), {newParent, node});
}

}  // namespace treedrag
