#pragma once

#include "platform/db/Error.h"
#include "platform/mail/MailError.h"
#include "platform/mail/SmtpSession.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace mail::testing {

// The Error an operation throws; number 0 when it throws none.
inline Error failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error& e) {
        return e;
    }
    return Error(0, QString(), false);
}

// The session holds no connection: a send fails at once with 10057, before anything is sent.
inline bool isUnconnected(SmtpSession& session) {
    const QByteArray message = "Subject: x\r\n\r\nbody\r\n";
    const Error e = failureOf(
        [&] { session.send(message, QStringLiteral("s@example.jp"), {QStringLiteral("t@example.jp")}); });
    return e.number() == errors::NotConnected;
}

// A port on 127.0.0.1 where nothing listens.
inline int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The commands a POP3 peer recorded on connection conn (0: on every connection), in order.
inline QStringList commandsOf(const MailPeer& peer, int conn = 0) {
    QStringList out;
    for (const QJsonObject& e : peer.events())
        if (conn == 0 || e.value(QStringLiteral("conn")).toInt() == conn)
            out << e.value(QStringLiteral("command")).toString();
    return out;
}

// The events of one kind, in order.
inline QList<QJsonObject> eventsNamed(const MailPeer& peer, const QString& key, const QString& value) {
    QList<QJsonObject> out;
    for (const QJsonObject& e : peer.events())
        if (e.value(key).toString() == value) out << e;
    return out;
}

}  // namespace mail::testing

#define ASSERT_PEER(peer) ASSERT_TRUE((peer).isRunning()) << (peer).startError().toStdString()
