/*
 * Moves tree-window nodes by drag and drop, changing the table row before the tree. makeTree
 * creates the tree with its three folder icons, attaches the drag handler and installs the key
 * rule. A drop reaches MoveNode through the TreeDragDrop callback, which reports exceptions on the
 * window.
 */
#include "windowparts/NodeMove.h"

#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "windowparts/TreeWindow.h"

#include <QStyle>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace treewindow {

bool MoveNode(QWidget* window, tree::TreeView* tree, db::Connection& c, const treedrag::TreeTable& table,
              tree::Node* dragged, tree::Node* target) {
    // Only a folder target takes the node, and the root never moves; both cases return false
    // without a message.
    if (tree::TreeView::value(target) != kFolderValue || tree::TreeView::key(dragged) == kRootKey) return false;
    // Dropping onto the root skips the subtree test; any other target inside the dragged subtree
    // is refused.
    if (tree::TreeView::key(target) != kRootKey && tree::isOwnSubtree(dragged, target, kRootKey)) {
        forms::msgBox(window, u"この場所への移動はできません"_s);
        return false;
    }
    // The row moves first, so when the statement throws, moveNode is never reached and the tree is
    // unchanged.
    treedrag::moveNodeRow(c, table, tree::TreeView::key(target).toLongLong(), tree::TreeView::key(dragged).toLongLong());
    tree->moveNode(dragged, target);
    return true;
}

TreeDragDrop* attachNodeMoves(QWidget* window, tree::TreeView* tree, db::Connection& c, const treedrag::TreeTable& table) {
    // c is captured by reference and table by copy, so the connection must outlive the tree.
    return new TreeDragDrop(tree, [window, tree, &c, table](tree::Node* dragged, tree::Node* target) {
        try {
            MoveNode(window, tree, c, table, dragged, target);
        } catch (const std::exception& e) {
            forms::reportFailure(window, e);
        }
    });
}

tree::TreeView* makeTree(QWidget* window, const QString& objectName, db::Connection& c,
                         const treedrag::TreeTable& table, TreeDragDrop** drag) {
    auto* t = forms::named(new tree::TreeView(window), objectName);
    t->setImage(u"root"_s, window->style()->standardIcon(QStyle::SP_DirHomeIcon));
    t->setImage(u"close"_s, window->style()->standardIcon(QStyle::SP_DirClosedIcon));
    t->setImage(u"open"_s, window->style()->standardIcon(QStyle::SP_DirOpenIcon));
    *drag = attachNodeMoves(window, t, c, table);
    installKeyRule(window, t);
    return t;
}

}  // namespace treewindow
