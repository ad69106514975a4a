#pragma once

#include <optional>

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlAccount {

// The account's row of the base database into rows; false when there is none or the read fails.
bool OpenAccount(db::Connection& base, db::Recordset& rows, int accountNo);

// The ports of the account row that rows stands on, as the mail run uses them: the stored port, or
// 25 (SMTP) and 110 (POP) when none is stored; nullopt for a stored text that is no port (1-65535).
std::optional<int> SmtpPort(const db::Recordset& rows);
std::optional<int> PopPort(const db::Recordset& rows);

}  // namespace basSqlAccount
