#pragma once

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlSendbox {

// Every send box row into rows; always true.
bool OpenSendboxAll(db::Connection& c, db::Recordset& rows);
// Deletes the send box row; always true. Failures pass on as db::Error.
bool DeleteSendbox(db::Connection& c, int sendboxNo);

}  // namespace basSqlSendbox
