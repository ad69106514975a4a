#pragma once

#include <QString>

#include <optional>

// For tests of what may touch an open book: the locks the engine holds, and a program from outside.
namespace dbtesting {

// The POSIX locks this process holds on the file, read from /proc/locks (its device, inode and our pid).
int heldLocks(const QString& path);

// Runs the sqlite3 shell on the file, as another program reading the book would (it opens, reads and closes
// it), and returns what it printed for the query, trimmed. nullopt when the shell is not installed.
std::optional<QString> outsideQuery(const QString& path, const QString& sql);

}  // namespace dbtesting
