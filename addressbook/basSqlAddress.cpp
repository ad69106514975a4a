/*
 * Thin readers of ADDRESS rows; query failures pass on as db::Error.
 */
#include "addressbook/basSqlAddress.h"

#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace basSqlAddress {

bool RecordExists(db::Connection& c, const QString& sql) { return !c.query(sql).eof(); }

bool OpenAddress(db::Connection& c, db::Recordset& rows, int addressNo) {
    rows = c.query(u"SELECT * FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {addressNo});
    return true;
}

}  // namespace basSqlAddress
