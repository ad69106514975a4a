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

namespace detail {

// The file as the engine names it: its real path (links followed, as the engine follows them to place its
// -wal), so that every spelling of a file shares one fold, one guard and one judgement; the absolute path
// where the file is not there.
QString realPathOf(const QString& path);

// The file itself, whatever its spelling (a link, a bind mount, its folder renamed): its device and inode;
// the real path where the file is not there.
QString fileKey(const QString& path);

}  // namespace detail
}  // namespace db
