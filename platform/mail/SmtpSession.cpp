/*
 * Sends messages over one kept SMTP connection through the shared Transport. connect opens it with
 * a NOOP and remembers host and port for reconnect. send checks the envelope, hands libcurl the
 * sender, the recipient list and a reader over the message bytes, performs, and then resets the
 * upload options so the next exchange starts clean. A connection-level failure during send stops
 * the transport and clears connected_, so send throws NotConnected until reconnect or connect.
 * close and the destructor stop the transport.
 */
#include "platform/mail/SmtpSession.h"

#include "platform/mail/MailError.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace mail {

namespace {

// An envelope address goes into "MAIL FROM:<…>" / "RCPT TO:<…>" as it stands: nothing in it may end the
// command or the brackets. Recipients must have the form local@domain; the sender may be empty (<>).
bool isEnvelopeAddress(const QString& address, bool recipient) {
    for (const QChar ch : address)
        if (ch.unicode() <= 0x20 || ch == u'<' || ch == u'>' || ch.unicode() == 0x7f) return false;
    if (!recipient && address.isEmpty()) return true;
    const qsizetype at = address.lastIndexOf(u'@');
    return at > 0 && at < address.size() - 1;
}

struct BodyReader {
    const QByteArray* data;
    qsizetype at = 0;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* reader = static_cast<BodyReader*>(user);
    // Copies at most what libcurl asks for and what is left; once at reaches the end n is 0, which
    // tells libcurl the body is complete.
    const qsizetype n = std::min(static_cast<qsizetype>(size * count), reader->data->size() - reader->at);
    std::memcpy(buffer, reader->data->constData() + reader->at, static_cast<size_t>(n));
    reader->at += n;
    return static_cast<size_t>(n);
}

struct RecipientList {
    curl_slist* list = nullptr;
    // Frees the list on every way out of send, including each throw in the recipient loop.
    ~RecipientList() { curl_slist_free_all(list); }
};

}  // namespace

SmtpSession::SmtpSession() : Session(Transport::Protocol::Smtp) {}

SmtpSession::~SmtpSession() { close(); }

void SmtpSession::connect(const QString& host, int port) {
    close();
    host_ = host;
    port_ = port;
    transport_.start(host, port);
    CURL* c = static_cast<CURL*>(transport_.handle());
    // A NOOP once the connection stands: libcurl opens connections only for an exchange, and keeps this
    // one for the messages that follow.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    try {
        transport_.perform();
    } catch (const Error&) {
        transport_.stop();
        throw;
    }
    // Without this reset every later send would run a NOOP instead of the mail transaction.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    connected_ = true;
}

void SmtpSession::reconnect() { connect(host_, port_); }

void SmtpSession::send(const QByteArray& message, const QString& sender, const QStringList& recipients) {
    if (!connected_) throw Error(errors::NotConnected, u"Not connected to the SMTP server"_s, true);
    if (!isEnvelopeAddress(sender, false))
        throw Error(errors::BadAddress, u"Not a sender address: \"%1\""_s.arg(sender), false);
    if (recipients.isEmpty()) throw Error(errors::BadAddress, u"No recipient"_s, false);
    RecipientList rcpt;
    for (const QString& r : recipients) {
        if (!isEnvelopeAddress(r, true))
            throw Error(errors::BadAddress, u"Not a recipient address: \"%1\""_s.arg(r), false);
        rcpt.list = curl_slist_append(rcpt.list, QByteArray("<" + r.toUtf8() + ">").constData());
    }
    const QByteArray from = "<" + sender.toUtf8() + ">";
    // reader and rcpt are locals that libcurl only points at, so the options naming them are
    // cleared before send returns, on both paths.
    BodyReader reader{&message};

    CURL* c = static_cast<CURL*>(transport_.handle());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    const auto clear = [c] {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    };
    try {
        transport_.perform();
    } catch (const Error& e) {
        clear();
        // A refused sender, recipient or message keeps the connection and connected_; only a lost
        // connection ends them.
        if (e.connectionLost()) {
            transport_.stop();
            connected_ = false;
        }
        throw;
    }
    clear();
}

void SmtpSession::close() {
    transport_.stop();
    connected_ = false;
}

}  // namespace mail
