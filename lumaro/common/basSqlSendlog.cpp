/*
 * Counts a send box's SENDLOG rows with a separate query, then opens those same rows for the
 * caller.
 */
#include "basSqlSendlog.h"

#include "Connection.h"

using namespace Qt::StringLiterals;

namespace basSqlSendlog {

int OpenSendlog(db::Connection& c, db::Recordset& rows, int sendboxNo) {
    const int count = c.scalar(u"SELECT COUNT(*) AS CNT FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {sendboxNo}).toInt();
    rows = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {sendboxNo});
    return count;
}

}  // namespace basSqlSendlog
