#pragma once

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlSendlog {

// The number of log rows of the send box; its rows go into rows.
int OpenSendlog(db::Connection& c, db::Recordset& rows, int sendboxNo);

}  // namespace basSqlSendlog
