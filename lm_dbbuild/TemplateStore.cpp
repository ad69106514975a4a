/*
 * Reads and writes TEMP_FIELD, a tree of template folders (KIND 'F') and items (KIND 'A') linked
 * by P_FIELD_NO, with 0 as the root. Inserts return the highest FIELD_NO read inside the same
 * transaction. Items are ordered within a folder by SORTBY. Moves shift the siblings and refuse to
 * put a row under itself, walking up the parents with a guard against loops. Deletion and the
 * built-in check walk the subtree breadth-first.
 */
#include "lm_dbbuild/TemplateStore.h"

#include <QList>
#include <QStringList>

#include "addressbook/Schema.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace templatestore {

namespace {

// An empty text binds NULL, so the column is left unset rather than holding an empty string.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// The number after the highest SORTBY under parent, folders' and items' alike; 1 when none has one.
int nextSortBy(db::Connection& base, int parent) {
    // MAX is NULL when no row under parent has a SORTBY, as in an empty folder or one holding only
    // folders; a top of 4 gives 5.
    const QVariant top = base.scalar(u"SELECT MAX(SORTBY) FROM TEMP_FIELD WHERE P_FIELD_NO = ?"_s, {parent});
    return top.isNull() ? 1 : top.toInt() + 1;
}

// Read right after an insert, inside its transaction, the highest FIELD_NO is taken as the key of
// that new row.
int newKey(db::Connection& base) { return base.scalar(u"select max(FIELD_NO) from TEMP_FIELD"_s).toInt(); }

QList<int> children(db::Connection& base, int key) {
    QList<int> out;
    for (db::Recordset rs = base.query(u"select FIELD_NO from TEMP_FIELD where P_FIELD_NO= ?"_s, {key});
         !rs.eof(); rs.moveNext())
        out.append(rs.value(0).toInt());
    return out;
}

// True when `row` is `key` or lies below it; a loop of parents ends the walk.
bool isWithin(db::Connection& base, int row, int key) {
    QList<int> seen;
    // Walks up from row through P_FIELD_NO until the root (0). For example, with row 9 under 7
    // under 5 and key 5, it returns true at the third step. A parent seen twice, or a NULL parent,
    // ends the walk with false.
    for (int at = row; at != 0 && !seen.contains(at);) {
        if (at == key) return true;
        seen.append(at);
        const QVariant up = base.scalar(u"select P_FIELD_NO from TEMP_FIELD where FIELD_NO= ?"_s, {at});
        if (up.isNull()) return false;
        at = up.toInt();
    }
    return false;
}

void place(db::Connection& base, int dragged, int parent, int sortBy) {
    base.execute(u"UPDATE TEMP_FIELD SET SORTBY= ?, P_FIELD_NO= ? WHERE FIELD_NO= ?"_s,
                 {sortBy, parent, dragged});
}

}  // namespace

int parentFor(db::Connection& base, int chosen) {
    const db::Recordset rs =
        base.query(u"select KIND,P_FIELD_NO from TEMP_FIELD where FIELD_NO= ?"_s, {chosen});
    // With no row (as for the root, 0) or with a folder row, the chosen node is itself the parent.
    if (rs.eof() || rs.text(u"KIND"_s) == u"F"_s) return chosen;
    return rs.value(u"P_FIELD_NO"_s).toInt();
}

int addFolder(db::Connection& base, int parent, const QString& name) {
    db::Transaction t(base);
    base.execute(u"INSERT INTO TEMP_FIELD(P_FIELD_NO,KIND,FIELD_NAME) VALUES(?,'F',?)"_s, {parent, name});
    const int key = newKey(base);
    t.commit();
    return key;
}

int addItem(db::Connection& base, int parent, const TemplateItem& item) {
    db::Transaction t(base);
    // An empty size binds NULL; any other text goes through toInt, which gives 0 for text that is
    // not a number.
    const QVariant size = item.size.isEmpty() ? QVariant() : QVariant(item.size.toInt());
    base.execute(
        u"INSERT INTO TEMP_FIELD(P_FIELD_NO,KIND,FIELD_ID,FIELD_NAME,ATTR,FIELD_SIZE,SORTBY,IME) "
        "VALUES(?,'A',?,?,?,?,?,?)"_s,
        {parent, item.id, item.name, item.attr, size, nextSortBy(base, parent), textOrNull(item.ime)});
    const int key = newKey(base);
    t.commit();
    return key;
}

void updateItem(db::Connection& base, int key, const TemplateItem& item) {
    const QVariant size = item.size.isEmpty() ? QVariant() : QVariant(item.size.toInt());
    base.execute(
        u"UPDATE TEMP_FIELD SET FIELD_ID=?, FIELD_NAME=?, ATTR=?, FIELD_SIZE=?, IME=? WHERE FIELD_NO=?"_s,
        {item.id, item.name, item.attr, size, textOrNull(item.ime), key});
}

void rename(db::Connection& base, int key, const QString& name) {
    base.execute(u"UPDATE TEMP_FIELD SET FIELD_NAME=? WHERE FIELD_NO=?"_s, {name, key});
}

bool isBuiltIn(db::Connection& base, int key) {
    return base.scalar(u"select DIS_ALT_FLG from TEMP_FIELD where FIELD_NO= ?"_s, {key}).toString() == u"1"_s;
}

bool holdsBuiltIn(db::Connection& base, int key) {
    // Breadth-first over the rows below key; key itself is not tested, only the rows beneath it.
    QList<int> todo{key};
    QList<int> seen;
    while (!todo.isEmpty()) {
        const int at = todo.takeFirst();
        if (seen.contains(at)) continue;  // a loop of parents
        seen.append(at);
        for (const int child : children(base, at)) {
            if (isBuiltIn(base, child)) return true;
            todo.append(child);
        }
    }
    return false;
}

void deleteTree(db::Connection& base, int key) {
    // Deepest first, so that a failure part-way can leave no row whose folder is gone.
    QList<int> order{key};
    // Collects the subtree breadth-first, parents before children, so that reading the list
    // backwards deletes leaves first; 5 over 7 over 9 gives [5,7,9], deleted as 9, 7, 5.
    for (qsizetype i = 0; i < order.size(); ++i)
        for (const int child : children(base, order.at(i)))
            if (!order.contains(child)) order.append(child);
    db::Transaction t(base);
    for (qsizetype i = order.size(); i-- > 0;)
        base.execute(u"Delete from TEMP_FIELD where FIELD_NO= ?"_s, {order.at(i)});
    t.commit();
}

bool isDuplicate(db::Connection& base, const QString& id, const QString& name, const QString& ownId) {
    for (db::Recordset rs = base.query(u"select FIELD_ID,FIELD_NAME from TEMP_FIELD where kind='A'"_s);
         !rs.eof(); rs.moveNext()) {
        const QString rowId = rs.text(u"FIELD_ID"_s);
        // Skips rows whose id and name both differ; a match on either one counts.
        if (rowId != id && rs.text(u"FIELD_NAME"_s) != name) continue;
        // A null ownId skips no row.
        if (!ownId.isNull() && rowId == ownId) continue;
        return true;
    }
    return false;
}

bool moveBefore(db::Connection& base, int dragged, int target) {
    const db::Recordset rs =
        base.query(u"SELECT SORTBY,P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO = ?"_s, {target});
    if (rs.eof() || rs.value(u"SORTBY"_s).isNull()) return false;
    const int sortBy = rs.value(u"SORTBY"_s).toInt();
    const int parent = rs.value(u"P_FIELD_NO"_s).toInt();
    // Refuses when the target's folder is the dragged row itself or lies below it.
    if (isWithin(base, parent, dragged)) return false;
    db::Transaction t(base);
    // Opens a gap: with the target at SORTBY 3, siblings at 3 and 4 move to 4 and 5, and the
    // dragged row takes 3.
    base.execute(u"UPDATE TEMP_FIELD SET SORTBY= SORTBY+1 WHERE P_FIELD_NO= ? AND SORTBY >= ?"_s,
                 {parent, sortBy});
    place(base, dragged, parent, sortBy);
    t.commit();
    return true;
}

bool moveInto(db::Connection& base, int dragged, int folder) {
    if (isWithin(base, folder, dragged)) return false;
    db::Transaction t(base);
    place(base, dragged, folder, nextSortBy(base, folder));
    t.commit();
    return true;
}

QString idRefusal(const QString& id) {
    static const QStringList reserved{u"MEMO"_s,   u"YESNO"_s, u"TEXT"_s, u"INT"_s, u"DOUBLE"_s,
                                      u"FLOAT"_s,  u"CHAR"_s,  u"BYTE"_s, u"<>"_s,  u"MAX"_s,
                                      u"NUMBER"_s, u"DATE"_s,  u"TIME"_s, u"LONG"_s};
    // The id is compared in upper case, so "memo" is refused like "MEMO"; an id not in the list
    // must also pass schema::isAcceptableFieldId.
    if (reserved.contains(id.toUpper()) || !schema::isAcceptableFieldId(id))
        return u"この項目ＩＤは使用できません"_s;
    return QString();
}

}  // namespace templatestore
