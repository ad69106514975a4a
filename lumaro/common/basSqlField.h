#pragma once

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

}  // namespace basSqlField
