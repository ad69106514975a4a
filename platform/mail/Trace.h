#pragma once

#include "platform/files/PrivateFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mail {

// The protocol trace of a session: CR LF + "---> " before each line sent, CR LF + "<--- " before each
// line received. Secrets sent (the argument of PASS, AUTH and APOP, and the answers to an AUTH
// challenge) are written as "********"; message bodies are summarised in one line. Lines are kept until
// flush() (the end of each exchange) or close(): one write per message instead of one per line.
class Trace {
public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace();

    // Starts the file afresh, mode 0600. False when it cannot be written or is no regular file of this
    // user (a link, a FIFO: neither followed nor waited on): the session then runs without a trace.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    void sent(QByteArrayView bytes);
    void received(QByteArrayView bytes);
    void sentBody(qint64 size);
    void receivedBody(qint64 size);
    void flush();

private:
    void line(const char* prefix, QByteArrayView text);
    void flushBodies();
    QByteArray redacted(QByteArrayView line);

    files::PrivateFile file_;
    QByteArray pending_;
    bool inChallenge_ = false;  // between an AUTH command and its final reply
    qint64 bodyOut_ = 0;
    qint64 bodyIn_ = 0;
};

}  // namespace mail
