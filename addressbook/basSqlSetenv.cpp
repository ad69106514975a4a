/*
 * Reads and updates the one settings row of the base database, the row whose ENV_CODE is the fixed
 * key written into each statement. Each function turns a db::Error into false. A connection to a
 * file without SETENV, such as a book, therefore reports false instead of throwing.
 */
#include "addressbook/basSqlSetenv.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace basSqlSetenv {

bool OpenSetenv(db::Connection& base, db::Recordset& rows) {
    try {
        rows = base.query(u"SELECT * FROM SETENV WHERE ENV_CODE = '00000000'"_s);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

bool UpdateLastOpenFile(db::Connection& base, const QString& path) {
    try {
        // Only the path is bound. The row's key is part of the statement text.
        base.execute(u"UPDATE SETENV SET LAST_OPENFILE = ? WHERE ENV_CODE = '00000000'"_s, {path});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

bool UpdateSetenv(db::Connection& base, const QString& gaisen, const QString& userId, const QString& enqSite,
                  const QString& returnUrl) {
    try {
        base.execute(u"UPDATE SETENV SET GAISEN = ?,USERID = ?,ENQ_SITE=?,RETURN_URL=? WHERE ENV_CODE = '00000000'"_s,
                     {gaisen, userId, enqSite, returnUrl});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace basSqlSetenv
