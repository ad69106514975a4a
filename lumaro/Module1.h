#pragma once

#include <memory>

class QWidget;
class frmMain;

namespace db {
class Connection;
}

// The program-wide objects: the one main window and the two database connections.
namespace Module1 {

extern frmMain* MainWindow;
// The open book; empty while no book is open.
extern std::unique_ptr<db::Connection> AddrConn;
// base.mdb, from the main window's load until the user confirms quitting.
extern std::unique_ptr<db::Connection> BaseConn;

// The texts of the main window's string table.
void installStringTable();

// Sets the caption of the window from the id in its "Tag" property and, for each label, its text
// from the id in its Tag; every control takes the window's font.
void ApplyResourceCaptions(QWidget* form);

}  // namespace Module1
