#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace mail {

// True when a user name or password can go to a server as the rest of one command line: no CR, LF or NUL,
// which would end the command and start another.
bool fitsCommandLine(const QString& text);

// True for the machine itself: "localhost", an address of 127.0.0.0/8 or ::1 (written as the host is
// given; names are not looked up).
bool isLocalMachine(const QString& host);

// Where a password may go without TLS: to the local machine, and to the hosts listed (compared without
// regard to case). Everywhere else a login waits for STLS and fails without it.
struct PlainPasswordPolicy {
    QStringList hosts;
    // Where the hosts come from (a setting's name), named when a login is refused.
    QString source;
    // What counts as the local machine; tests can make a peer on 127.0.0.1 stand for another host.
    std::function<bool(const QString&)> isLocal = isLocalMachine;

    bool allows(const QString& host) const;
};

}  // namespace mail
