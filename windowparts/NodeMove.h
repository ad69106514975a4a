#pragma once

#include "windowparts/TreeDragDrop.h"

namespace db {
class Connection;
}
class QWidget;

// The node move of the tree windows whose nodes are the rows of one table (key = row number, "0" the
// root; the value "0" marks the root and the folders, the nodes that take children).
namespace treewindow {

// Moves dragged under target, in the table and in the tree. Nothing happens for a target that is no
// folder or for the root itself; a target inside the dragged node's subtree (by text, as the drop rule
// of every tree window has it) is refused with "この場所への移動はできません". Returns whether it moved.
// A failing statement throws db::Error and leaves the tree as it was.
bool MoveNode(QWidget* window, tree::TreeView* tree, db::Connection& c, const treedrag::TreeTable& table,
              tree::Node* dragged, tree::Node* target);

// Gives a tree window its drag-and-drop: a drop runs MoveNode on c (which must outlive the tree), and a
// failure is shown with the window left usable.
TreeDragDrop* attachNodeMoves(QWidget* window, tree::TreeView* tree, db::Connection& c, const treedrag::TreeTable& table);

// The tree of a tree window, named objectName, with the pictures "root", "close" and "open" of the root and
// the folders, its drag-and-drop (attachNodeMoves; the tracker goes to *drag) and the key rule.
tree::TreeView* makeTree(QWidget* window, const QString& objectName, db::Connection& c,
                         const treedrag::TreeTable& table, TreeDragDrop** drag);

}  // namespace treewindow
