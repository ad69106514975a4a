#pragma once

#include <QString>

#include <sys/types.h>

// Other programs on a book, for tests of what one program meets of another: forked from the test, each a
// program of its own to the book's guard.
namespace dbtesting {

// Another program of this machine with the book open, until this object goes (it then closes the book and
// ends). Forked before this program holds the book: a child shares what its parent already holds.
class ProgramHolding {
public:
    explicit ProgramHolding(const QString& path);
    ~ProgramHolding();
    ProgramHolding(const ProgramHolding&) = delete;
    ProgramHolding& operator=(const ProgramHolding&) = delete;

    // Whether it opened the book.
    bool holds() const { return holds_; }

private:
    pid_t pid_ = -1;
    int end_ = -1;
    bool holds_ = false;
};

// Two users besides this one, for the programs of two users (nobody and daemon); `missing` says why there
// are none (not root, who alone starts programs as others, or a user missing).
struct OtherUsers {
    uid_t first = 0;
    gid_t firstGroup = 0;
    uid_t second = 0;
    gid_t secondGroup = 0;
    QString missing;
};
OtherUsers otherUsers();

// A program of the user (uid, gid) that opened the book and ended without closing it (killed): its guard
// stays. True when it opened the book.
bool leftOpenBy(uid_t uid, gid_t gid, const QString& path);

// Another machine's user answers Yes to removing the guard this program holds on the book (a wrong Yes),
// from another program, which sees the guard as someone else's: true when the guard went.
bool anotherMachinesYes(const QString& path);

}  // namespace dbtesting
