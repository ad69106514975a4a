#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

#include <memory>

namespace db {
class Connection;
}

// What the library holds for all its objects, from Connect.OpenDb to CloseDb.
namespace engine {

extern QString AddrConnString;  // the book
extern QString BaseConnString;  // base.mdb
extern std::unique_ptr<db::Connection> AddrConn;
extern std::unique_ptr<db::Connection> BaseConn;

// Whether AddrConn is open.
LM_DISPATCH_EXPORT bool connected();
// The connection, or one that is not open (a run on it then reads nothing).
db::Connection& connectionOf(const std::unique_ptr<db::Connection>& c);

}  // namespace engine
