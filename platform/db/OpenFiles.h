#pragma once

#include <QString>

namespace db {

// Whether this process has the file open: the database of an open connection, its -wal or -shm (or any
// other file it holds). Such a file must never be opened by path beside the engine, not even to look at it:
// closing any descriptor of a file drops every POSIX lock the process holds on it, and the engine's
// locking of an open database relies on them. The same file under another name (a link) counts too.
bool isOpenHere(const QString& path);

}  // namespace db
