/*
 * Reads one attachment group's ATTACH rows, and any std::exception thrown by the query becomes
 * false.
 */
#include "lm_dispatch/basSqlAttach.h"

#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace basSqlAttach {

bool OpenAttach(db::Connection& c, db::Recordset& rows, int attachNo) {
    try {
        // When the query throws, the assignment never happens, so rows keeps what it held before.
        rows = c.query(u"SELECT * FROM ATTACH WHERE ATTACH_NO = ? ORDER BY SEQNO"_s, {attachNo});
        return true;
    } catch (const std::exception&) {  // db::Error
        return false;
    }
}

}  // namespace basSqlAttach
