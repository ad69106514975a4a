/*
 * Keeps the connection strings set through Connect in engine's globals; OpenDb then opens the book
 * and the base from them, and CloseDb closes and drops both. The strings must be set before
 * OpenDb.
 */
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/lm_dispatch.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

void Connect::SetConnectionString(const QString& val) { engine::AddrConnString = val; }

void Connect::SetBaseConnectionString(const QString& val) { engine::BaseConnString = val; }

bool Connect::OpenDb() {
    try {
        engine::AddrConn = std::make_unique<db::Connection>();
        engine::AddrConn->open(engine::AddrConnString);
        // Results a run could not write go in before anything is sent again.
        pendingresults::Apply(*engine::AddrConn);
        engine::BaseConn = std::make_unique<db::Connection>();
        engine::BaseConn->open(engine::BaseConnString);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

bool Connect::CloseDb() {
    // Returns false and touches neither connection when either one was never opened.
    if (!engine::AddrConn || !engine::BaseConn) return false;
    try {
        engine::AddrConn->close();
        engine::BaseConn->close();
    } catch (const db::Error&) {
        // Both are dropped even when a close throws, so the next OpenDb starts afresh.
        engine::AddrConn.reset();
        engine::BaseConn.reset();
        return false;
    }
    engine::AddrConn.reset();
    engine::BaseConn.reset();
    return true;
}
