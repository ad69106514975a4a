#include "lm_dispatch/SendTargetSql.h"

#include "addressbook/SelectionSql.h"

using namespace Qt::StringLiterals;

namespace basDispatch {

TargetSql MakeSendTargetSql(db::Connection& c, int cond_no, int select_mode, bool count) {
    TargetSql out;
    const basCommon::BoundConditionPart part =
        basCommon::MakeBoundTargetPart(c, cond_no, select_mode, basCommon::MarkColumn::JoinedInfo);
    // Counting a selection that reads no address needs no join: ADDRESS_NO is ADDRESS's key, so the
    // left join gives each ADDRESS_INFO row exactly once.
    // A.* rather than *: both tables have ADDRESS_NO, and a row without an address must read as Null.
    out.sql = u"SELECT "_s + (count ? u"COUNT(*) as REC_COUNT "_s : u"A.* "_s) + u"FROM ADDRESS_INFO I "_s +
              (count && !part.testsAddress ? QString() : u"LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s);
    out.sql += part.text;
    out.params = part.params;
    return out;
}

}  // namespace basDispatch
