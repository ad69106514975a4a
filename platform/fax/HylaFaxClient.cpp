#include "platform/fax/HylaFaxClient.h"

#include "platform/fax/FaxProgram.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fax {

namespace {

// How long a wait runs before the caller is asked whether to go on.
constexpr int kSliceMs = 50;
// The control connection holds at most this much unread: one waiting call cannot fill memory.
constexpr qint64 kReadBufferBytes = 64 * 1024;

const QString kNoReply = u"FAXサーバーから応答がありません"_s;
const QString kTooLong = u"FAXサーバーの応答が長すぎます"_s;
const QString kGivenUp = u"FAXサーバーとのやり取りを中止しました"_s;

int slice(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kSliceMs));
}

}  // namespace

HylaFaxClient::~HylaFaxClient() { quit(); }

void HylaFaxClient::lost(const QString& what) { drop(u"%1 (%2)"_s.arg(what, socket_.errorString())); }

void HylaFaxClient::drop(const QString& why) {
    socket_.abort();
    throw Error(Error::Kind::Connection, why);
}

// Waits in slices until wait(ms) is done (true), the deadline passes or the socket is closed (false), or the
// caller gives the wait up (thrown).
bool HylaFaxClient::waitSliced(QAbstractSocket& socket, const QDeadlineTimer& deadline,
                               const std::function<bool(int)>& wait) {
    for (;;) {
        if (wait(std::max(1, slice(deadline)))) return true;
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) return false;
        if (keepWaiting_ && !keepWaiting_()) drop(kGivenUp);
    }
}

// Connects in slices on a descriptor of our own (QAbstractSocket::waitForConnected gives an attempt up when
// it times out, and shows no descriptor while connecting), trying the name's addresses in turn.
void HylaFaxClient::connectSocket(QAbstractSocket& socket, const QString& host, quint16 port, const QString& what) {
    const QDeadlineTimer deadline(timeoutMs_);
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses << literal;
    } else {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty()) drop(u"%1 (%2)"_s.arg(what, info.errorString()));
        addresses = info.addresses();
    }
    QString why;
    for (const QHostAddress& address : addresses) {
        sockaddr_storage peer{};
        socklen_t peerSize = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* in = reinterpret_cast<sockaddr_in*>(&peer);
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            in->sin_addr.s_addr = htonl(address.toIPv4Address());
            peerSize = sizeof(sockaddr_in);
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
            in6->sin6_scope_id = address.scopeId().toUInt();
            peerSize = sizeof(sockaddr_in6);
        }
        const int fd = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) drop(u"%1 (%2)"_s.arg(what, qt_error_string(errno)));
        int error = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), peerSize) == 0 ? 0 : errno;
        while (error == EINPROGRESS || error == EINTR) {
            pollfd ready{fd, POLLOUT, 0};
            const int n = ::poll(&ready, 1, slice(deadline));
            if (n > 0) {
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            } else if (deadline.hasExpired()) {
                error = ETIMEDOUT;
            } else if (keepWaiting_ && !keepWaiting_()) {
                ::close(fd);
                drop(kGivenUp);
            }
        }
        if (error == 0 && socket.setSocketDescriptor(fd)) return;
        ::close(fd);
        why = qt_error_string(error);
        if (error == ETIMEDOUT) break;
    }
    drop(u"%1 (%2)"_s.arg(what, why));
}

void HylaFaxClient::connectTo(const QString& host, quint16 port, const QString& user, const QString& password) {
    // Dropping the characters would log in as someone else, or with another password.
    if (oneLine(user) != user || oneLine(password) != password)
        throw Error(Error::Kind::Connection, u"FAXサーバーのユーザー名とパスワードには改行などの制御文字を使えません"_s);
    host_ = host;
    socket_.abort();
    socket_.setReadBufferSize(kReadBufferBytes);
    connectSocket(socket_, host, port, u"FAXサーバー %1:%2 に接続できません"_s.arg(host).arg(port));
    const Reply greeting = readReply();
    if (greeting.code != 220) throw Error(Error::Kind::Connection, greeting.text);
    const Reply login = exchange(u"USER "_s + quoted(user));
    if (login.code == 331) {
        if (password.isEmpty())
            throw Error(Error::Kind::Connection, u"FAXサーバーがパスワードを求めています（FAXの設定でパスワードを入れてください）"_s);
        // The reply to PASS is never shown: a server may quote the command it could not read.
        if (exchange(u"PASS "_s + quoted(password)).code != 230)
            throw Error(Error::Kind::Connection, u"FAXサーバーにログインできません（ユーザー名かパスワードが違います）"_s);
    } else if (login.code != 230) {
        throw Error(Error::Kind::Connection, login.text);
    }
    command(u"TYPE I"_s);
}

void HylaFaxClient::quit() {
    if (socket_.state() != QTcpSocket::ConnectedState) return;
    try {
        exchange(u"QUIT"_s);
    } catch (const Error&) {
    }
    socket_.disconnectFromHost();
    socket_.abort();
}

void HylaFaxClient::send(const QString& line) {
    socket_.write(line.toUtf8() + "\r\n");
    const QDeadlineTimer deadline(timeoutMs_);
    if (!waitSliced(socket_, deadline, [this](int ms) { return socket_.waitForBytesWritten(ms); }))
        lost(u"FAXサーバーに送れません"_s);
}

HylaFaxClient::Reply HylaFaxClient::command(const QString& line) {
    Reply reply = exchange(line);
    if (reply.code >= 400) throw Error(Error::Kind::Refused, u"%1 %2"_s.arg(reply.code).arg(reply.text));
    return reply;
}

HylaFaxClient::Reply HylaFaxClient::exchange(const QString& line) {
    if (socket_.state() != QTcpSocket::ConnectedState) throw Error(Error::Kind::Connection, u"FAXサーバーとの接続が切れています"_s);
    send(line);
    return readReply();
}

// A line longer than the bound, complete or not, ends the connection: nothing after it can be trusted.
QByteArray HylaFaxClient::readLine(const QDeadlineTimer& deadline) {
    // The bound is the line's text; its CR LF comes on top.
    while (!socket_.canReadLine()) {
        if (socket_.bytesAvailable() > kMaxLineBytes + 2) drop(kTooLong);
        if (socket_.state() != QTcpSocket::ConnectedState ||
            !waitSliced(socket_, deadline, [this](int ms) { return socket_.waitForReadyRead(ms); }))
            lost(kNoReply);
    }
    QByteArray line = socket_.readLine(kMaxLineBytes + 3);
    if (!line.endsWith('\n')) drop(kTooLong);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

// "123-first" … "123 last": the reply is the code and the last line's text. The whole reply must come within
// the time-out and the line bound.
HylaFaxClient::Reply HylaFaxClient::readReply() {
    const QDeadlineTimer deadline(timeoutMs_);
    for (int lines = 0; lines < kMaxReplyLines; ++lines) {
        const QString line = QString::fromUtf8(readLine(deadline));
        if (line.size() >= 4 && line.at(3) == u' ' && line.first(3).toInt() >= 100) {
            Reply r;
            r.code = line.first(3).toInt();
            r.text = line.mid(4);
            return r;
        }
        if (line.size() == 3 && line.toInt() >= 100) return Reply{line.toInt(), QString()};
    }
    drop(kTooLong);
}

// Numbers past 255 (or too long for an int) name no address: the reply is refused, never wrapped around.
quint16 HylaFaxClient::passivePort(const QString& reply) {
    static const QRegularExpression address(uR"((?<!\d)(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)(?!\d))"_s);
    const QRegularExpressionMatch m = address.match(reply);
    if (!m.hasMatch()) return 0;
    int numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = m.captured(i + 1).toInt(&ok);
        if (!ok || numbers[i] > 255) return 0;
    }
    return static_cast<quint16>(numbers[4] * 256 + numbers[5]);
}

QString HylaFaxClient::storeTemporary(const QByteArray& bytes) {
    const Reply pasv = command(u"PASV"_s);
    const quint16 port = passivePort(pasv.text);
    if (port == 0) throw Error(Error::Kind::Refused, u"FAXサーバーのデータ接続先が読めません（%1）"_s.arg(pasv.text));
    // The data connection goes to the host we speak to, whatever address the reply names.
    QTcpSocket data;
    connectSocket(data, host_, port, u"FAXサーバーのデータ接続ができません"_s);
    const Reply opened = exchange(u"STOT"_s);
    if (opened.code >= 400) throw Error(Error::Kind::Refused, u"%1 %2"_s.arg(opened.code).arg(opened.text));
    static const QRegularExpression fileName(uR"(FILE: ([^\s)]+))"_s);
    QString name = fileName.match(opened.text).captured(1);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = data.write(bytes.constData() + done, bytes.size() - done);
        const QDeadlineTimer deadline(timeoutMs_);
        if (n < 0 || !waitSliced(data, deadline, [&data](int ms) { return data.waitForBytesWritten(ms); }))
            lost(u"FAXサーバーに文書を送れません"_s);
        done += n;
    }
    data.disconnectFromHost();
    if (data.state() != QTcpSocket::UnconnectedState)
        waitSliced(data, QDeadlineTimer(timeoutMs_), [&data](int ms) { return data.waitForDisconnected(ms); });
    const Reply stored = readReply();
    if (stored.code >= 400) throw Error(Error::Kind::Refused, u"%1 %2"_s.arg(stored.code).arg(stored.text));
    if (name.isEmpty()) name = fileName.match(stored.text).captured(1);
    if (name.isEmpty()) throw Error(Error::Kind::Refused, stored.text);
    return name;
}

QString HylaFaxClient::quoted(const QString& value) {
    QString out = oneLine(value);
    out.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return u'"' + out + u'"';
}

}  // namespace fax
