#pragma once

#include "platform/tree/DragTracker.h"

#include <QString>

namespace db {
class Connection;
}

// The drag-and-drop of the tree windows that move nodes with MoveNode: a drop on a node with another
// text hands both to the window's node move (two nodes count as the same node when their texts are equal).
class TreeDragDrop : public tree::DragTracker {
    Q_OBJECT
public:
    using MoveNode = std::function<void(tree::Node* dragged, tree::Node* target)>;
    TreeDragDrop(tree::TreeView* tree, MoveNode moveNode);
};

namespace treedrag {

bool sameNode(const tree::Node* a, const tree::Node* b);
using tree::isOwnSubtree;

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
