/*
 * Reads and updates the book's FIELD table, which holds each field's display name, display order,
 * hidden flag and column width, and checks whether a text may stand as a column name. Every
 * statement binds its values. FieldIdSet and IsBookField work as a pair. The caller loads the id
 * set once from a connection, then tests each candidate id with IsBookField. That test checks the
 * id's shape first and then looks it up, upper-cased, in the set.
 */
#include "addressbook/basSqlField.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace basSqlField {

QString GetFieldName(db::Connection& c, const QString& fieldId) {
    db::Recordset rows = c.query(u"SELECT * FROM FIELD WHERE FIELD_ID = ?"_s, {fieldId});
    // eof means no row matched. The null QString then marks an unknown field, so no value is read
    // from a missing row.
    return rows.eof() ? QString() : rows.text(u"FIELD_NAME"_s);
}

bool OpenFieldsBySeq(db::Connection& c, db::Recordset& rows) {
    rows = c.query(u"SELECT * FROM FIELD ORDER BY DISP_SEQNO"_s);
    return true;
}

bool OpenFields(db::Connection& c, db::Recordset& rows) {
    rows = c.query(u"SELECT * FROM FIELD"_s);
    return true;
}

bool FieldExists(db::Connection& c, const QString& fieldId) {
    return !c.query(u"SELECT * FROM FIELD WHERE FIELD_ID = ?"_s, {fieldId}).eof();
}

bool UpdateFieldOrder(db::Connection& c, const QString& fieldId, bool hidden, int position) {
    // Only db::Error is turned into false. Any other exception still leaves the function.
    try {
        c.execute(u"UPDATE FIELD SET DISP_SEQNO = ?, HIDDEN = ? WHERE FIELD_ID = ?"_s, {position, hidden, fieldId});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

bool UpdateFieldColSize(db::Connection& c, const QString& fieldId, int width) {
    try {
        c.execute(u"UPDATE FIELD SET COLSIZE = ? WHERE FIELD_ID = ?"_s, {width, fieldId});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

QSet<QString> FieldIdSet(db::Connection& c) {
    QSet<QString> ids;
    for (db::Recordset rs = c.query(u"SELECT FIELD_ID FROM FIELD"_s); !rs.eof(); rs.moveNext())
        ids.insert(rs.value(0).toString().toUpper());
    return ids;
}

bool IsColumnName(const QString& id) {
    // Static, so the pattern is compiled once. It is anchored at both ends: "A1_x" matches, while
    // "1A", "A-B" and the empty text do not.
    static const QRegularExpression shape(u"^[A-Za-z][A-Za-z0-9_]*$"_s);
    return shape.match(id).hasMatch();
}

bool IsBookField(const QSet<QString>& fieldIds, const QString& id) {
    // The shape test runs first, so an id holding quote marks or spaces is refused before the set
    // is consulted. With DM among the fields, "dm" passes both tests.
    return IsColumnName(id) && fieldIds.contains(id.toUpper());
}

}  // namespace basSqlField
