#include "lm_dispatch/SendTargetSql.h"

#include "addressbook/SelectionSql.h"

using namespace Qt::StringLiterals;

namespace basDispatch {

TargetSql MakeSendTargetSql(db::Connection& c, int cond_no, int select_mode, bool count) {
    TargetSql out;
    // A.* rather than *: both tables have ADDRESS_NO, and a row without an address must read as Null.
    out.sql = u"SELECT "_s + (count ? u"COUNT(*) as REC_COUNT "_s : u"A.* "_s) +
              u"FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s;
    basCommon::BoundConditionPart part;
    if (cond_no != 0) part = basCommon::MakeBoundConditionPart(c, cond_no);
    out.sql += part.text;
    out.params = part.params;
    const QString mark = select_mode == 1 ? u"I.MARK = FALSE"_s : select_mode == 2 ? u"I.MARK = TRUE"_s : QString();
    if (!mark.isEmpty()) out.sql += (part.opened ? u" and "_s : u" where "_s) + mark;
    return out;
}

}  // namespace basDispatch
