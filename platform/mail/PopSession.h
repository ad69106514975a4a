#pragma once

#include "Session.h"

#include <QString>

namespace mail {

// A POP3 client session for POP before SMTP: log in, log out. Every failing operation throws Error.
class PopSession : public Session {
public:
    PopSession();
    ~PopSession();

    // Connects (STLS when offered) and logs in (USER and PASS, or the SASL mechanism or APOP the server
    // offers). Port 0 is 110. A refused login throws 12012.
    void login(const QString& host, const QString& user, const QString& password, int port = 0);
    // QUIT and close; never fails.
    void logout();
    bool isLoggedIn() const { return loggedIn_; }

private:
    bool loggedIn_ = false;
};

}  // namespace mail
