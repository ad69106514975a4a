#pragma once

#include "platform/mail/MailError.h"
#include "platform/mail/Transport.h"

#include <QString>

namespace mail {

// The settings both sessions share. Set them before connecting or logging in.
class Session {
public:
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Protocol trace into the file ("smtp_debug.txt", "pop_debug.txt" in the program folder); false when
    // it cannot be written.
    bool setTrace(const QString& path) { return transport_.trace().open(path); }
    // CA certificates (PEM) to check servers against in place of the system's; empty: the system's.
    void setCaFile(const QString& path) { transport_.setCaFile(path); }
    // How long to wait for each reply (and for the connection), in milliseconds; default 10000.
    void setReplyTimeout(int ms) { transport_.setReplyTimeout(ms); }
    // From another thread: the exchange under way ends at once with Error 11103 and the connection is
    // dropped; so does every later one until the next connect or login.
    void abort() { transport_.abort(); }

protected:
    explicit Session(Transport::Protocol protocol) : transport_(protocol) {}
    ~Session() = default;

    Transport transport_;
};

}  // namespace mail
