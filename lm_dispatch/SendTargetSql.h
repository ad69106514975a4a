#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>
#include <QVariantList>

namespace db {
class Connection;
}

// The statement over ADDRESS_INFO I joined to ADDRESS A that names a job's targets: counted (one row,
// REC_COUNT; without the join when no condition reads the address) or listed (the ADDRESS columns,
// ADDRESS_NO Null for an ADDRESS_INFO row without one).
// Values are bound; field ids are the book's. Unlike the main program's list, the mark mode filters
// all addresses too, and a set that tests nothing selects all addresses with the mark filter.
namespace basDispatch {

struct TargetSql {
    QString sql;
    QVariantList params;
};

LM_DISPATCH_EXPORT TargetSql MakeSendTargetSql(db::Connection& c, int cond_no, int select_mode, bool count);

}  // namespace basDispatch
