#pragma once

#include <QSet>
#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlField {

// The field's display name; "" when there is no such field. Failures pass on as db::Error.
QString GetFieldName(db::Connection& c, const QString& fieldId);
// Every field in display order, or as stored; always true.
bool OpenFieldsBySeq(db::Connection& c, db::Recordset& rows);
bool OpenFields(db::Connection& c, db::Recordset& rows);
bool FieldExists(db::Connection& c, const QString& fieldId);
// Stores a field's place and hidden flag, or its column width; false when the statement fails.
bool UpdateFieldOrder(db::Connection& c, const QString& fieldId, bool hidden, int position);
bool UpdateFieldColSize(db::Connection& c, const QString& fieldId, int width);

// The book's field ids, upper-cased: the only names that may become columns in SQL text.
QSet<QString> FieldIdSet(db::Connection& c);
// Whether id can stand unquoted as a column name (a letter, then letters, digits and '_').
bool IsColumnName(const QString& id);
// Both: a column name that is one of the book's fields.
bool IsBookField(const QSet<QString>& fieldIds, const QString& id);

}  // namespace basSqlField
