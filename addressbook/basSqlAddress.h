#pragma once

#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlAddress {

// True when the statement yields a row. Failures pass on as db::Error.
bool RecordExists(db::Connection& c, const QString& sql);
// Opens the address's ADDRESS row into rows (empty when there is none); always true.
bool OpenAddress(db::Connection& c, db::Recordset& rows, int addressNo);

}  // namespace basSqlAddress
