/*
 * Drives a drag of one tree node from the viewport's mouse events. The filter sends a press to
 * mouseDown, which remembers the node hit, and moves to mouseMove until one starts the drag, then
 * to dragOver, which highlights and scrolls at the edges. The release goes to dragDrop, which
 * clears the state and calls onDrop. dragNode_ and dragging_ carry the drag between these calls.
 */
#include "platform/tree/DragTracker.h"

#include <QMouseEvent>
#include <QPointer>

namespace tree {

DragTracker::DragTracker(TreeView* tree, Drop onDrop, std::function<bool()> canStart, bool selectOnPress)
    : QObject(tree),
      tree_(tree),
      onDrop_(std::move(onDrop)),
      canStart_(std::move(canStart)),
      selectOnPress_(selectOnPress) {
    // The filter sits on the viewport, where the tree's mouse events arrive; as a child of the
    // tree, the tracker is deleted with it.
    tree_->viewport()->installEventFilter(this);
}

void DragTracker::reset() {
    dragNode_ = nullptr;
    dragging_ = false;
    tree_->setDropHighlight(nullptr);
}

void DragTracker::mouseDown(const QPoint& pos) {
    dragNode_ = tree_->hitTest(pos);
    if (dragNode_ && selectOnPress_) tree_->selectNode(dragNode_);
}

void DragTracker::mouseMove(Qt::MouseButtons buttons) {
    // Equality, not a bit test, so a move with another button also held never starts a drag;
    // canStart is asked on each move until a drag starts.
    if (buttons == Qt::LeftButton && dragNode_ && (!canStart_ || canStart_())) {
        dragging_ = true;
        tree_->viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void DragTracker::dragOver(const QPoint& pos) {
    if (!dragging_) return;
    Node* under = tree_->hitTest(pos);
    tree_->setDropHighlight(under);
    if (under) scrollAtEdge(under);
}

void DragTracker::scrollAtEdge(Node* under) {
    Node* top = tree_->firstVisible();
    if (!top) return;
    if (under == tree_->lastVisible()) {
        if (Node* second = tree_->itemBelow(top)) tree_->setFirstVisible(second);
        return;
    }
    if (under != top) return;
    // The node just above the top one, as the tree draws it.
    Node* above = TreeView::previousSibling(top);
    // Goes down through expanded last children to the deepest row drawn just above top; with no
    // previous sibling, the parent is that row.
    if (above) {
        while (above->isExpanded() && TreeView::firstChild(above))
            above = TreeView::lastSibling(TreeView::firstChild(above));
    } else {
        above = TreeView::parentNode(top);
    }
    if (above) tree_->setFirstVisible(above);
}

void DragTracker::dragDrop() {
    Node* target = tree_->dropHighlight();
    Node* dragged = dragNode_;
    tree_->setDropHighlight(nullptr);
    dragging_ = false;
    dragNode_ = nullptr;
    tree_->viewport()->unsetCursor();
    // All drag state is cleared before onDrop runs, and the guard shows whether onDrop destroyed
    // the tree, so reportCurrent is never called on a deleted view.
    const QPointer<TreeView> alive(tree_);
    if (target && dragged) onDrop_(dragged, target);
    // The press chose the dragged node and the drag ate the click: the window hears of the node the
    // tree now shows as current, so its commands act on that one.
    if (alive) tree_->reportCurrent();
}

bool DragTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tree_->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            mouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return false;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragging_) mouseMove(mouse->buttons());
            if (!dragging_) return false;
            dragOver(mouse->position().toPoint());
            return true;  // no rubber band or selection change while dragging
        }
        case QEvent::MouseButtonRelease:
            if (!dragging_) return false;
            dragDrop();
            return true;
        default:
            return false;
    }
}

bool isOwnSubtree(const Node* dragged, const Node* target, const QString& rootKey) {
    const QString text = TreeView::text(dragged);
    // The walk starts at target's parent and stops before the node keyed rootKey, or at the top of
    // the tree.
    for (const Node* n = TreeView::parentNode(target); n && TreeView::key(n) != rootKey; n = TreeView::parentNode(n))
        if (TreeView::text(n) == text) return true;
    return false;
}

}  // namespace tree
