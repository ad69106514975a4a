#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace db {

// One program at a time on a database file, on this machine and on any other that reaches the file through
// a share: while a connection is open, the process holds a guard beside the file (`<file>-lock`, a folder
// made by one mkdir, which a file server grants to exactly one client, with a small `owner` file naming the
// machine, the user and since when). Another program is refused in words. A guard this machine's ended
// program left (killed, the machine restarted) is taken over; one another machine left is broken only on
// the user's word (breakGuard). Nothing beside the file is followed through a link or waited on.

// Who holds a file's guard.
struct BookHolder {
    QString machine;     // the host name that machine gave
    QString user;        // the user name it ran as
    QDateTime since;     // when it took the file; invalid when the guard names nobody
    bool thisMachine = false;
    // What the guard said, to tell it from a guard made since (breakGuard).
    QByteArray record;
};

// Who else holds the file now: nothing when it is free, held by this program, or left by an ended program
// of this machine.
std::optional<BookHolder> otherHolder(const QString& path);

// Removes the guard another machine left, as it was seen; false when it names someone else now or cannot be
// removed.
bool breakGuard(const QString& path, const BookHolder& seen);

// 「'<file>'は <machine> の <user> が使用中です」, with since when.
QString inUseMessage(const QString& path, const BookHolder& holder);

namespace detail {

class GuardHold;

// The process's hold of the file's guard, shared by every connection to it, released with the last.
// Throws db::Error (Cause::InUse) naming the holder where another program holds it, and refuses a file in
// a network folder where no guard can be made there.
std::shared_ptr<GuardHold> holdBook(const QString& path);

}  // namespace detail
}  // namespace db
