/*
 * Reads one account row from base.mdb by its number. A database error is reported as false rather
 * than thrown.
 */
#include "basSqlAccount.h"

#include "Connection.h"
#include "Error.h"

using namespace Qt::StringLiterals;

namespace basSqlAccount {

bool OpenAccount(db::Connection& base, db::Recordset& rows, int accountNo) {
    try {
        rows = base.query(u"SELECT * FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {accountNo});
        return !rows.eof();
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace basSqlAccount
