#pragma once

#include <QString>

// What the program folder holds: the work folders and the base database.
namespace programfiles {

// Makes the work folders and, when it is missing, base.mdb from the shipped schema and rows.
// Returns the program folder. Throws std::runtime_error or db::Error when that cannot be done.
QString prepare();

// Path of base.mdb in the program folder.
QString baseDatabasePath();

// Builds a base database at path (which must not exist) in one transaction; on failure nothing
// is left at path.
void createBaseDatabase(const QString& path);

}  // namespace programfiles
