#pragma once

#include "platform/mail/Credentials.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MailSession.h"

#include <QString>

#include <utility>

namespace mail {

// A POP3 client session for POP before SMTP: log in, log out. Every failing operation throws Error.
class PopSession : public Session {
public:
    PopSession();
    ~PopSession();

    // Where the login may go without TLS (default: the local machine only).
    void setPlainPasswordPolicy(PlainPasswordPolicy policy) { policy_ = std::move(policy); }

    // Connects (STLS when offered) and logs in (USER and PASS, or the SASL mechanism or APOP the server
    // offers). Port 0 is 110. A refused login throws 12012, and so does a user or password holding CR, LF
    // or NUL (nothing is sent). A host the policy does not allow in clear must offer STLS: else 12022,
    // before any login is sent.
    void login(const QString& host, const QString& user, const QString& password, int port = 0);
    // QUIT and close; never fails.
    void logout();
    bool isLoggedIn() const { return loggedIn_; }

private:
    PlainPasswordPolicy policy_;
    bool loggedIn_ = false;
};

}  // namespace mail
