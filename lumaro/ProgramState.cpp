/*
 * Defines the program-wide objects: a null window pointer and two empty connections.
 */
#include "lumaro/ProgramState.h"

#include "platform/db/Connection.h"

namespace program {

frmMain* MainWindow = nullptr;
std::unique_ptr<db::Connection> AddrConn;
std::unique_ptr<db::Connection> BaseConn;

}  // namespace program
