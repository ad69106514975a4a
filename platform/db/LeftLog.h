#pragma once

#include <QString>

namespace db {

// Folds the write-ahead log that a program ended without closing (killed, a crash) left beside a database
// back into the file, and lets the engine remove it: until then the file alone (copied, moved, renamed)
// lacks what was committed last. Nothing is done for a file without such a log, one the process has open
// (its connection folds it), one that cannot be written or is no database. True when the file then holds
// every commit.
bool foldLeftLog(const QString& path);

}  // namespace db
