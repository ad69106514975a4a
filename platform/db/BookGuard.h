#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace db {

// One program at a time on a database file, on this machine and on any other that reaches the file through
// a share: while a connection is open, the process holds a guard beside the file (`<file>-lock`, a folder
// holding a small `owner` file naming the machine, the user and since when). A guard is made whole under a
// name of its own and then renamed into place, so no program ever sees one without its owner; of any number
// of programs making or taking one over, exactly one holds the file. Another program is refused in words.
// A guard this machine's ended program left (killed, the machine restarted) is taken over, and so is one
// that names nobody and stays so longer than making one takes; one another machine left is removed only on
// the user's word (breakGuard). Nothing beside the file is followed through a link or waited on.

// Who holds a file's guard.
struct BookHolder {
    QString machine;     // the host name that machine gave
    QString user;        // the user name it ran as
    QDateTime since;     // when it took the file; invalid when the guard names nobody
    bool thisMachine = false;
    bool known = false;  // the guard names who holds it (not a link or a file put at its name)
    // The guard stands in a folder this program cannot write (read-only media or share, no permission):
    // it cannot be removed from here, whatever the user says.
    bool removableHere = true;
    // What the guard said, to tell it from a guard made since (breakGuard).
    QByteArray record;
};

// Who else holds the file now: nothing when it is free, held by this program, left by an ended program of
// this machine, or naming nobody (an opening takes those over).
std::optional<BookHolder> otherHolder(const QString& path);

// Removes the guard another machine left, as it was seen; false when it names someone else now or cannot be
// removed.
bool breakGuard(const QString& path, const BookHolder& seen);

// 「'<file>'は <machine> の <user> が使用中です」, with since when; for a guard that names nobody, that
// who holds it cannot be told; for one another machine left where it cannot be removed from here, what to do.
QString inUseMessage(const QString& path, const BookHolder& holder);

namespace detail {

// The process's hold of a file's guard, shared by every connection to the file (whatever library opened
// it, by whatever spelling), released with the last.
class GuardHold {
  public:
    GuardHold(int folder, QString file, QString name);
    ~GuardHold();
    GuardHold(const GuardHold&) = delete;
    GuardHold& operator=(const GuardHold&) = delete;

    // Throws db::Error (Cause::InUse) naming the holder where another program holds the file.
    void take();
    // No guard could be made where one is needed (a share this program cannot write) and none stands, or
    // only one an ended program of this machine left, which cannot be removed from here: the file may be
    // read, not written.
    bool readOnly() const { return readOnly_; }
    // Throws db::Error (Cause::InUse) when the guard this process holds is no longer its own (another
    // machine's user removed it): nothing may be written then.
    void checkStillHeld() const;

    // take() found this process's own guard there (another hold of it, by another way to the folder).
    bool foundOwn() const { return foundOwn_; }
    // Holds and removes the guard found as this process's own that no other hold has.
    void adopt() { made_ = foundOwn_; }
    const QByteArray& record() const { return record_; }

  private:
    void release();

    int folder_;     // the file's folder: the guard is released there even after the folder was renamed
    QString file_;   // the file's real path, for messages
    QString name_;   // the guard's name in the folder
    QByteArray record_;  // what this process wrote as the guard's owner, or found there as its own
    bool made_ = false;  // this hold made the guard and removes it
    bool foundOwn_ = false;
    bool readOnly_ = false;
};

// How many times this process has looked at the guards it holds before a write (for tests: one look a
// write outside a transaction, two a transaction).
quint64 guardChecks();

// The process's hold of the file's guard. Throws db::Error (Cause::InUse) naming the holder where another
// program holds it.
std::shared_ptr<GuardHold> holdBook(const QString& path);

}  // namespace detail
}  // namespace db
