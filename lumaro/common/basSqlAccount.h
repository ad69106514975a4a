#pragma once

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlAccount {

// The account's row of the base database into rows; false when there is none or the read fails.
bool OpenAccount(db::Connection& base, db::Recordset& rows, int accountNo);

}  // namespace basSqlAccount
