/*
 * Keeps drops between nodes of equal text away from a window's node move, and builds the UPDATE
 * that moves one row of a tree's table to a new parent.
 */
#include "windowparts/TreeDragDrop.h"

#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

TreeDragDrop::TreeDragDrop(tree::TreeView* tree, MoveNode moveNode)
    : tree::DragTracker(tree, [moveNode = std::move(moveNode)](tree::Node* dragged, tree::Node* target) {
          if (!treedrag::sameNode(target, dragged)) moveNode(dragged, target);
      }) {}

namespace treedrag {

bool sameNode(const tree::Node* a, const tree::Node* b) {
    return a && b && tree::TreeView::text(a) == tree::TreeView::text(b);
}

QString moveNodeSql(const TreeTable& t) {
    QString sql = u"UPDATE %tablename SET %parentkey = %p_val WHERE %key = %val"_s;
    sql.replace(u"%tablename"_s, t.table).replace(u"%parentkey"_s, t.parentKey).replace(u"%key"_s, t.key);
    // Names go into the text and both values become placeholders, bound in this order. For
    // example, {FOLDER, P_FOLDER_NO, FOLDER_NO} gives "UPDATE FOLDER SET P_FOLDER_NO = ? WHERE
    // FOLDER_NO = ?".
    return sql.replace(u"%p_val"_s, u"?"_s).replace(u"%val"_s, u"?"_s);
}

void moveNodeRow(db::Connection& c, const TreeTable& t, qint64 newParent, qint64 node) {
    c.execute(moveNodeSql(t), {newParent, node});
}

}  // namespace treedrag
