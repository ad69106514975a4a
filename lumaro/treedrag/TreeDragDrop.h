#pragma once

#include "TreeView.h"

#include <QObject>
#include <QString>

#include <functional>

namespace db {
class Connection;
}

// The drag-and-drop of every tree window of the system: press picks the drag node, a move with the
// left button starts the drag, dragging highlights the node under the pointer and scrolls at the
// edges, and a drop on another node hands both to the window's node move. Two nodes count as the
// same node when their texts are equal.
class TreeDragDrop : public QObject {
    Q_OBJECT
public:
    using MoveNode = std::function<void(tree::Node* dragged, tree::Node* target)>;
    TreeDragDrop(tree::TreeView* tree, MoveNode moveNode);

    // The four handlers, in viewport coordinates; the tree's mouse events drive them.
    void mouseDown(const QPoint& pos);
    void mouseMove(Qt::MouseButtons buttons);
    void dragOver(const QPoint& pos);
    void dragDrop();

    tree::Node* dragNode() const { return dragNode_; }
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollAtEdge(tree::Node* under);

    tree::TreeView* tree_;
    MoveNode moveNode_;
    tree::Node* dragNode_ = nullptr;
    bool dragging_ = false;
};

namespace treedrag {

bool sameNode(const tree::Node* a, const tree::Node* b);

// True when a node with the dragged node's text stands on the way from target's parent up to the
// root (key rootKey): dropping there would put the node into its own subtree.
bool isOwnSubtree(const tree::Node* dragged, const tree::Node* target, const QString& rootKey = QStringLiteral("0"));

// The table behind a tree: its name, parent column and key column (constants of the windows).
struct TreeTable {
    QString table;
    QString parentKey;
    QString key;
};

// "UPDATE %tablename SET %parentkey = %p_val WHERE %key = %val", with the values bound.
QString moveNodeSql(const TreeTable& t);
void moveNodeRow(db::Connection& c, const TreeTable& t, qint64 newParent, qint64 node);

}  // namespace treedrag
