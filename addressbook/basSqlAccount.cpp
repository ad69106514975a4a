/*
 * Reads a mail account row from the base database and its SMTP and POP ports, defaulting an empty
 * port to 25 or 110.
 */
#include "addressbook/basSqlAccount.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace basSqlAccount {
namespace {

std::optional<int> port(const db::Recordset& rows, const QString& column, int standard) {
    const QString text = rows.text(column).trimmed();
    if (text.isEmpty()) return standard;
    bool ok = false;
    const uint n = text.toUInt(&ok);
    // " 587 " gives 587 and "" gives the standard port; "0", "70000", "-1" and "abc" give nullopt.
    if (!ok || n < 1 || n > 65535) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

bool OpenAccount(db::Connection& base, db::Recordset& rows, int accountNo) {
    try {
        rows = base.query(u"SELECT * FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {accountNo});
        return !rows.eof();
    } catch (const db::Error&) {
        return false;
    }
}

std::optional<int> SmtpPort(const db::Recordset& rows) { return port(rows, u"SMTP_PORT"_s, 25); }

std::optional<int> PopPort(const db::Recordset& rows) { return port(rows, u"POP_PORT"_s, 110); }

}  // namespace basSqlAccount
