#pragma once

#include <QString>

namespace forms {

// The program's own writable folder (its base database, work folders and logs): $LUMARO_HOME, else
// $XDG_DATA_HOME/lumaro, else ~/.local/share/lumaro. Created on first use, readable by its owner only.
// Throws std::runtime_error when it cannot be created.
QString programFolder();

}  // namespace forms
