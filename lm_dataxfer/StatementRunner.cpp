/*
 * Runs one statement and turns a db::Error into false: the failure is counted, and its reason is
 * kept for lastError() and logged with the statement text.
 */
#include "lm_dataxfer/StatementRunner.h"

#include "addressbook/DebugLog.h"
#include "platform/db/Error.h"

namespace xfer {

bool StatementRunner::run(const QString& sql, const db::Params& params, int* changed) {
    try {
        const int n = c_.execute(sql, params);
        if (changed) *changed = n;
        return true;
    } catch (const db::Error& e) {
        ++failures_;
        lastError_ = e.message();
        debuglog::WriteDebugLog(QStringLiteral("lm_dataxfer: refused: %1: %2").arg(sql, e.message()));
        // Zeroed so that a caller's count never keeps a stale value.
        if (changed) *changed = 0;
        return false;
    }
}

}  // namespace xfer
