#pragma once

#include "platform/mail/ErrorNumbers.h"
#include "platform/mail/Trace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

namespace mail {

// Whether a session must be encrypted. Either way STARTTLS / STLS is taken whenever the server offers it,
// with the certificate and host name checked, and a server that offers it and then refuses it or fails the
// handshake is left at once: nothing more goes to it in clear.
enum class Tls {
    WhenOffered,  // plain when the server offers no TLS
    Required,     // fails with 12022 when the server offers none
};

// One libcurl handle: the connection it keeps between exchanges, the session settings, the trace, and the
// turning of a failed exchange into an Error. Shared by the SMTP and POP sessions.
class Transport {
public:
    enum class Protocol { Smtp, Pop3 };

    explicit Transport(Protocol protocol);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    ~Transport();

    Trace& trace() { return trace_; }
    void setCaFile(const QString& path) { caFile_ = path; }
    void setReplyTimeout(int ms);

    // A fresh handle for host and port (0: the protocol's default port), encrypted when the server offers
    // TLS or, with Tls::Required, in any case. Throws Error (11001) for a host that is no host name or address, so
    // nothing but the host can reach the URL.
    void start(const QString& host, int port, Tls atLeast = Tls::WhenOffered);
    // Ends the connection (QUIT when it is still open) and the handle.
    void stop();
    bool started() const { return curl_ != nullptr; }
    void* handle() { return curl_; }

    // Runs one exchange on the handle, reusing its open connection. Throws Error when it fails. A reply
    // from a server that answered the last time within a moment is polled for during that moment before
    // the thread sleeps (see exchange).
    void perform();

    // From any thread: ends the exchange under way (or the next one) at once with Error 11103; the
    // connection is dropped. Cleared by start(). A message whose acceptance the server had already
    // answered is not undone: its send returns as sent.
    void abort();

    // The last exchange failed because the server offered TLS and then refused it.
    bool upgradeRefused() const { return upgradeRefused_; }

    // For libcurl's callbacks.
    int openSocket(int family, int type, int protocol);
    int closeSocket(int fd);
    bool abortRequested() const { return aborted_.load(); }
    // The server answered the end of the last message with 2xx (also the first line of such an answer).
    bool messageAccepted() const;

    void onDebug(int type, QByteArrayView data);

private:
    void applyTimeout();
    int exchange();
    void noteReply(QByteArrayView line);
    void cutConnection();

    Protocol protocol_;
    void* curl_ = nullptr;
    void* multi_ = nullptr;  // holds the connection between exchanges
    bool peerNearby_ = true;  // every wait of the last exchange ended within the busy wait: poll in the next
    Trace trace_;
    QString caFile_;
    int replyTimeoutMs_ = 10000;
    QByteArray url_;
    QByteArray caFileBytes_;
    char errorBuffer_[256] = {};
    errors::Outcome outcome_;
    bool quitting_ = false;
    std::atomic<bool> aborted_{false};
    bool upgradeAsked_ = false;    // STARTTLS / STLS sent, its reply not yet read
    bool upgradeRefused_ = false;  // and refused: the connection was cut before anything followed
    std::mutex socketMutex_;       // abort() may cut the sockets while libcurl opens or closes one
    QList<int> sockets_;           // open sockets of the handle, to cut
};

}  // namespace mail
