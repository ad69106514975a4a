#pragma once

#include "platform/tree/TreeView.h"

#include <QObject>

#include <functional>

namespace tree {

// Dragging a node within a tree with the mouse: a press picks the node under the pointer, a move with
// the left button alone starts the drag, the node under the pointer is highlighted and the tree scrolls
// by one row at its top and bottom, and the release hands the dragged node and the highlighted one to
// onDrop (only when both exist). The windows decide what a drop means. A drag ends with the tree's
// current node reported as clicked (TreeView::reportCurrent): the press chose it, and no click came.
class DragTracker : public QObject {
    Q_OBJECT
public:
    using Drop = std::function<void(Node* dragged, Node* target)>;
    // canStart, when given, may refuse to start a drag; selectOnPress makes the pressed node the selection.
    DragTracker(TreeView* tree, Drop onDrop, std::function<bool()> canStart = {}, bool selectOnPress = true);

    // The handlers, in viewport coordinates; the tree's mouse events drive them.
    void mouseDown(const QPoint& pos);
    void mouseMove(Qt::MouseButtons buttons);
    void dragOver(const QPoint& pos);
    void dragDrop();

    Node* dragNode() const { return dragNode_; }
    bool dragging() const { return dragging_; }
    void reset();  // forgets the drag (the tree was rebuilt)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollAtEdge(Node* under);

    TreeView* tree_;
    Drop onDrop_;
    std::function<bool()> canStart_;
    bool selectOnPress_;
    Node* dragNode_ = nullptr;
    bool dragging_ = false;
};

// Whether a node with the dragged node's text stands on the way from target's parent up to the root
// node (keyed rootKey, not itself compared): dropping there would put a node into its own subtree.
// Nodes compare by their text.
bool isOwnSubtree(const Node* dragged, const Node* target, const QString& rootKey = QStringLiteral("0"));

}  // namespace tree
