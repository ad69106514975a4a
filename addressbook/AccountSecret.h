#pragma once

#include <QString>

#include <optional>

namespace db {
class Recordset;
}

// The POP password of a mail account, kept out of base.mdb: ACCOUNT.PSWD holds only the reference that
// the secret store gives back ("" when the account has no password). Keyed by the account's number.
namespace accountsecret {

// Stores the password of account and returns the value for its PSWD; "" stores nothing. Throws
// secrets::Error.
QString store(int account, const QString& password);
// The password behind the account's PSWD, for the login only. Throws secrets::Error.
QString read(int account, const QString& pswd);
// Gives account `to` the password of account `from`; returns the value for its PSWD.
QString copy(int from, const QString& pswd, int to);
// Drops the password of a deleted account (a failure only leaves the entry behind).
void remove(int account, const QString& pswd);

// The password of the account row that rows stands on (ACCOUNT_NO and PSWD). Throws secrets::Error.
QString Password(const db::Recordset& rows);

}  // namespace accountsecret
