/*
 * Defines engine's shared strings and connections. connectionOf always returns a reference,
 * falling back on one static connection that is never opened.
 */
#include "lm_dispatch/EngineState.h"

#include "platform/db/Connection.h"

namespace engine {

QString AddrConnString;
QString BaseConnString;
std::unique_ptr<db::Connection> AddrConn;
std::unique_ptr<db::Connection> BaseConn;

bool connected() { return AddrConn && AddrConn->isOpen(); }

db::Connection& connectionOf(const std::unique_ptr<db::Connection>& c) {
    static db::Connection notOpen;
    return c ? *c : notOpen;
}

}  // namespace engine
