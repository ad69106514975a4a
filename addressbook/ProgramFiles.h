#pragma once

#include <QString>

// What the program folder holds: the work folders, the base database and the card layouts.
namespace programfiles {

// Makes the work folders and, when they are missing, base.mdb from the shipped schema and rows and
// CardRule.ini from the shipped one (an existing one is the user's and is kept).
// Returns the program folder. Throws std::runtime_error or db::Error when that cannot be done.
QString prepare();

// Path of base.mdb in the program folder.
QString baseDatabasePath();

// Path of CardRule.ini, the card layouts, in the program folder.
QString cardRulePath();

// Builds a base database at path (which must not exist) in one transaction; on failure nothing
// is left at path.
void createBaseDatabase(const QString& path);

}  // namespace programfiles
