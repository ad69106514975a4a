#pragma once

#include "platform/mail/MailSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mail {

// An SMTP client session: one connection kept for every message of a run. Every failing operation throws
// Error with its number and description. No SMTP authentication (the login is POP before SMTP).
class SmtpSession : public Session {
public:
    SmtpSession();
    ~SmtpSession();

    // Opens the connection: greeting, EHLO, STARTTLS when offered. Port 0 is 25.
    void connect(const QString& host, int port = 0);
    // After a connection-level failure: a new connection to the same server, same settings.
    void reconnect();

    // Sends one message as given (CR LF lines; dot-stuffing is done here) to the envelope recipients.
    // A refused sender, recipient or message leaves the session usable; a connection-level failure
    // (Error::connectionLost) leaves it unconnected until reconnect().
    void send(const QByteArray& message, const QString& sender, const QStringList& recipients);

    // QUIT and close; never fails.
    void close();

private:
    QString host_;
    int port_ = 0;
    bool connected_ = false;
};

}  // namespace mail
