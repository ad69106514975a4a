/*
 * Forks children that act on a book as programs of their own. One holds it open until its parent
 * lets go. One opens it as another user and exits without closing. One breaks the guard after
 * seeing it as another's. Pipes carry the open-and-close handshake, and exit statuses carry each
 * child's answer. Children end with _exit, so the parent's atexit handlers and static destructors
 * never run in them.
 */
#include "platform/db/testing/OtherPrograms.h"

#include "platform/db/BookGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <optional>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dbtesting {

ProgramHolding::ProgramHolding(const QString& path) {
    int opened[2];
    int end[2];
    // A failed pipe leaves pid_ and end_ at -1 and holds_ false: no child, and the destructor does
    // nothing.
    if (::pipe(opened) != 0) return;
    if (::pipe(end) != 0) {
        ::close(opened[0]);
        ::close(opened[1]);
        return;
    }
    pid_ = ::fork();
    // The child closes the ends it does not use. With its own copy of end[1] closed, its read sees
    // end of file once the parent closes end_.
    if (pid_ == 0) {
        ::close(opened[0]);
        ::close(end[1]);
        char byte = 0;
        try {
            db::Connection c(db::makeConnectionString(path, QStringLiteral("pw")));
            if (::write(opened[1], &byte, 1) != 1) ::_exit(1);
            // Blocks until the parent closes end_; the Connection then closes as it leaves the
            // scope.
            while (::read(end[0], &byte, 1) > 0) {
            }
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(opened[1]);
    ::close(end[0]);
    end_ = end[1];
    char byte = 0;
    // The parent closed its write end of opened first, so a child that fails and exits makes this
    // read return 0 instead of waiting forever.
    holds_ = pid_ > 0 && ::read(opened[0], &byte, 1) == 1;
    ::close(opened[0]);
}

ProgramHolding::~ProgramHolding() {
    // end_ must close before the wait: the child waits on that pipe, so waiting first would never
    // return.
    if (end_ >= 0) ::close(end_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

OtherUsers otherUsers() {
    OtherUsers users;
    if (::geteuid() != 0) {
        users.missing = QStringLiteral("two users' programs need root to start them");
        return users;
    }
    // getpwnam answers in one buffer: each answer read before the next question.
    const passwd* user = ::getpwnam("nobody");
    if (!user) {
        users.missing = QStringLiteral("the user nobody is missing");
        return users;
    }
    // uid and gid are copied out before the next getpwnam overwrites the buffer.
    users.first = user->pw_uid;
    users.firstGroup = user->pw_gid;
    user = ::getpwnam("daemon");
    if (!user) {
        users.missing = QStringLiteral("the user daemon is missing");
        return users;
    }
    users.second = user->pw_uid;
    users.secondGroup = user->pw_gid;
    return users;
}

bool leftOpenBy(uid_t uid, gid_t gid, const QString& path) {
    const pid_t left = ::fork();
    if (left == 0) {
        // setgid comes before setuid, since once root is dropped the group can no longer be
        // changed. Exit code 2 marks a failed switch.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        try {
            db::Connection c(db::makeConnectionString(path, QStringLiteral("pw")));
            ::_exit(0);  // no close: the guard stays as a killed program leaves it
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    // True only for a normal exit with status 0, which the child gives just after the book opened.
    return left > 0 && ::waitpid(left, &status, 0) == left && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool anotherMachinesYes(const QString& path) {
    const pid_t breaker = ::fork();
    if (breaker == 0) {
        const std::optional<db::BookHolder> seen = db::otherHolder(path);
        ::_exit(seen && db::breakGuard(path, *seen) ? 0 : 1);
    }
    int status = 0;
    // A failed fork (breaker -1) or any nonzero exit counts as the guard staying.
    return breaker > 0 && ::waitpid(breaker, &status, 0) == breaker && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace dbtesting
