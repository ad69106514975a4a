/*
 * Keeps the FOLDER tree, linked by p_folder_no, for address folders and condition sets. create
 * numbers a new folder from the seqno table's folder column. deleteFolder removes a whole subtree
 * together with the condition rows of each set in it, while deleteCond removes a single condition
 * set. Steps that write several rows run in one transaction.
 */
#include "lm_condedit/FolderRows.h"

#include "platform/db/Connection.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace folderrows {
namespace {

// Removes this node's condition rows and its own row, then recurses into each child. The children
// are collected into a list first, so no recordset is still being read while the deletes run.
void deleteTree(db::Connection& c, int folderNo) {
    const QVariant selectNo = c.scalar(u"select select_no from folder where folder_no=?"_s, {folderNo});
    if (selectNo.isValid()) c.execute(u"delete from select_cond where select_no=?"_s, {selectNo});
    QList<int> children;
    for (db::Recordset rs = c.query(u"select folder_no from folder where p_folder_no=?"_s, {folderNo}); !rs.eof();
         rs.moveNext())
        children << rs.value(0).toInt();
    c.execute(u"delete from folder where folder_no=?"_s, {folderNo});
    for (int child : children) deleteTree(c, child);
}

}  // namespace

std::optional<Folder> find(db::Connection& c, int folderNo) {
    db::Recordset rs = c.query(u"select folder_no,folder_name,comment from folder where folder_no=?"_s, {folderNo});
    if (rs.eof()) return std::nullopt;
    return Folder{rs.value(0).toInt(), rs.text(u"folder_name"_s), rs.text(u"comment"_s)};
}

int create(db::Connection& c, int parent, const QString& name, const QString& comment) {
    db::Transaction t(c);
    const QVariant last = c.scalar(u"select folder from seqno"_s);
    // With the counter at 41 the new folder gets 42, and the counter is set to 42; with no counter
    // value the folder gets 1.
    const int number = last.isValid() ? last.toInt() + 1 : 1;
    // select_no 0 marks the row as an address folder rather than a condition set.
    c.execute(u"insert into folder(folder_no,p_folder_no,folder_name,comment,select_no) values(?,?,?,?,0)"_s,
              {number, parent, name, comment});
    c.execute(u"update seqno set folder=?"_s, {number});
    t.commit();
    return number;
}

void rename(db::Connection& c, int folderNo, const QString& name, const QString& comment) {
    c.execute(u"update folder set folder_name=?,comment=? where folder_no=?"_s, {name, comment, folderNo});
}

void deleteFolder(db::Connection& c, int folderNo) {
    db::Transaction t(c);
    // The whole recursion runs inside one transaction.
    deleteTree(c, folderNo);
    t.commit();
}

void deleteCond(db::Connection& c, int folderNo) {
    db::Transaction t(c);
    const QVariant selectNo = c.scalar(u"select select_no from folder where folder_no=?"_s, {folderNo});
    // Only the set's own row and its conditions go; any children stay in FOLDER, and the commit
    // runs even when nothing was deleted.
    if (selectNo.isValid()) {
        c.execute(u"delete from select_cond where select_no=?"_s, {selectNo});
        c.execute(u"delete from folder where folder_no=?"_s, {folderNo});
    }
    t.commit();
}

}  // namespace folderrows
