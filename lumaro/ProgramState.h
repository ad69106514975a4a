#pragma once

#include <memory>

class frmMain;

namespace db {
class Connection;
}

// The program-wide objects: the one main window and the two database connections.
namespace program {

extern frmMain* MainWindow;
// The open book; empty while no book is open.
extern std::unique_ptr<db::Connection> AddrConn;
// base.mdb, from the main window's load until the user confirms quitting.
extern std::unique_ptr<db::Connection> BaseConn;

}  // namespace program
