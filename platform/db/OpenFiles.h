#pragma once

#include <QString>

namespace db {

// Whether this process has the file open: the database of an open connection, its -wal or -shm (or any
// other file it holds). Such a file must never be opened by path beside the engine, not even to look at it:
// closing any descriptor of a file drops every POSIX lock the process holds on it, and the engine's
// locking of an open database relies on them. The same file under another name (a link) counts too.
bool isOpenHere(const QString& path);

// How many descriptors this process holds on the file: one for each open connection whose database it is,
// and those of connections closed while another still had it open (SQLite releases them with the last one).
// Tests count a run's connections with it.
int descriptorsOn(const QString& path);

}  // namespace db
