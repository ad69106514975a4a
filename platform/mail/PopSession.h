#pragma once

#include "Transport.h"

#include <QString>

namespace mail {

// A POP3 client session for POP before SMTP: log in, log out. Every failing operation throws Error.
class PopSession {
public:
    PopSession();
    PopSession(const PopSession&) = delete;
    PopSession& operator=(const PopSession&) = delete;
    ~PopSession();

    // Protocol trace into the file (e.g. "pop_debug.txt"); the password is written as "********".
    bool setTrace(const QString& path);
    void setTls(Tls tls) { transport_.setTls(tls); }
    void setCaFile(const QString& path) { transport_.setCaFile(path); }
    void setReplyTimeout(int ms) { transport_.setReplyTimeout(ms); }

    // Connects (STLS when offered) and logs in with USER and PASS. Port 0 is 110. A refused login throws 12012.
    void login(const QString& host, const QString& user, const QString& password, int port = 0);
    // QUIT and close; never fails.
    void logout();
    bool isLoggedIn() const { return loggedIn_; }

private:
    Transport transport_;
    bool loggedIn_ = false;
};

}  // namespace mail
