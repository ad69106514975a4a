/*
 * Reads every SENDBOX row, or deletes one by number. Errors pass on to the caller, so true is
 * returned in every case.
 */
#include "basSqlSendbox.h"

#include "Connection.h"

using namespace Qt::StringLiterals;

namespace basSqlSendbox {

bool OpenSendboxAll(db::Connection& c, db::Recordset& rows) {
    rows = c.query(u"SELECT * FROM SENDBOX"_s);
    return true;
}

bool DeleteSendbox(db::Connection& c, int sendboxNo) {
    c.execute(u"DELETE FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {sendboxNo});
    return true;
}

}  // namespace basSqlSendbox
