#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

#include <sys/types.h>

// The files of a book's guard (BookGuard.h): the folder `<file>-lock` beside the book and its `owner` file,
// made, looked at and removed through the folder's descriptor, never through a link and never waited on.
namespace db::detail::guardfiles {

using Clock = std::chrono::steady_clock;

// Who made a guard, as its owner file says.
struct Owner {
    QByteArray machineId;
    QByteArray bootId;
    QByteArray host;
    QByteArray user;
    QByteArray since;
    qint64 pid = 0;
    QByteArray start;
    // Made anew for each guard: no two guards of one process read alike, so a guard found as this
    // process's own is known for the one it made (the same book), whatever second it was made in.
    QByteArray hold;

    QByteArray text() const;
    static Owner parse(const QByteArray& text);
    // Without a machine there is nobody to name: an owner cut short, emptied, or not a file.
    bool namesNobody() const { return machineId.isEmpty() || host.isEmpty(); }
};

// This process, as its guards name it (computed once, never destroyed: a connection a static object holds
// closes after the other statics are gone).
Owner thisProcess();
// A random tag for a name or a guard of its own (from the system: a guard may be released while the
// program's statics are being destroyed).
QByteArray randomTag();
bool sameMachine(const Owner& o);
bool isThisProcess(const Owner& o);
// An owner on this machine whose program has ended (killed, or before the machine restarted).
bool endedHere(const Owner& o);

// What stands at a guard's name.
struct Seen {
    enum class Kind {
        Missing,     // nothing
        Folder,      // a guard folder; record is its owner file's text ("" without one, or not a file)
        Other,       // something else: a file, a link, a FIFO
        Unreadable,  // it could not be looked at now (error): a file server's answer, permissions
    };
    Kind kind = Kind::Missing;
    QByteArray record;
    int error = 0;
    dev_t device = 0;  // the folder's identity, to tell it from one made since
    ino_t inode = 0;
    uid_t owner = 0;
    time_t modified = 0;  // its entries last changed, on the folder's own clock
};
Seen look(int folder, const QString& name);

// Makes the guard whole: a folder under a name of its own, its owner written and synced, then renamed to
// `name`, which succeeds only where nothing (or an empty folder) stands. 0 when made, else the errno
// (EEXIST/ENOTEMPTY/ENOTDIR or a share's own answer where something stands; what stands is looked at).
// `couldMake` tells whether the making folder itself could be made (false: this folder takes no guard).
int make(int folder, const QString& name, const QByteArray& record, bool& couldMake);

enum class Removal { Removed, NotThere, Differs, Failed };
// Removes the guard at `name` if its owner still reads `expected`: it is first renamed aside, then what was
// moved is read again (another program's guard made in between is put back), then emptied and removed.
// Failures a file server gives while another machine looks at it are tried again until the deadline.
Removal removeIf(int folder, const QString& name, const QByteArray& expected, Clock::time_point deadline,
                 int* error = nullptr);

// Removes what earlier removals and makings left beside the guard (`<name>.gone-…`, and `<name>.making-…`
// of ended programs of this machine).
void sweep(int folder, const QString& name);

// Whether a guard of another user cannot be removed here: a folder with the sticky bit, of neither this user
// nor the guard's.
bool stickyAgainst(int folder, uid_t guardOwner);

}  // namespace db::detail::guardfiles
