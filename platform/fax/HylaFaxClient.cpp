#include "platform/fax/HylaFaxClient.h"

#include "platform/fax/FaxProgram.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace fax {

HylaFaxClient::~HylaFaxClient() { quit(); }

void HylaFaxClient::lost(const QString& what) {
    const QString why = socket_.errorString();
    socket_.abort();
    throw Error(Error::Kind::Connection, u"%1 (%2)"_s.arg(what, why));
}

void HylaFaxClient::connectTo(const QString& host, quint16 port, const QString& user, const QString& password) {
    // Dropping the characters would log in as someone else, or with another password.
    if (oneLine(user) != user || oneLine(password) != password)
        throw Error(Error::Kind::Connection, u"FAXサーバーのユーザー名とパスワードには改行などの制御文字を使えません"_s);
    host_ = host;
    socket_.abort();
    socket_.connectToHost(host, port);
    if (!socket_.waitForConnected(timeoutMs_)) lost(u"FAXサーバー %1:%2 に接続できません"_s.arg(host).arg(port));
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
    if (!socket_.waitForBytesWritten(timeoutMs_)) lost(u"FAXサーバーに送れません"_s);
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

QByteArray HylaFaxClient::readLine() {
    const QDeadlineTimer deadline(timeoutMs_);
    while (!socket_.canReadLine()) {
        if (socket_.state() != QTcpSocket::ConnectedState || deadline.hasExpired() ||
            !socket_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            lost(u"FAXサーバーから応答がありません"_s);
    }
    QByteArray line = socket_.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

// "123-first" … "123 last": the reply is the code and the last line's text.
HylaFaxClient::Reply HylaFaxClient::readReply() {
    for (;;) {
        const QString line = QString::fromUtf8(readLine());
        if (line.size() >= 4 && line.at(3) == u' ' && line.first(3).toInt() >= 100) {
            Reply r;
            r.code = line.first(3).toInt();
            r.text = line.mid(4);
            return r;
        }
        if (line.size() == 3 && line.toInt() >= 100) return Reply{line.toInt(), QString()};
    }
}

QString HylaFaxClient::storeTemporary(const QByteArray& bytes) {
    const Reply pasv = command(u"PASV"_s);
    static const QRegularExpression address(uR"((\d+),(\d+),(\d+),(\d+),(\d+),(\d+))"_s);
    const QRegularExpressionMatch m = address.match(pasv.text);
    if (!m.hasMatch()) throw Error(Error::Kind::Refused, pasv.text);
    // The data connection goes to the host we speak to, whatever address the reply names.
    const auto port = static_cast<quint16>(m.captured(5).toInt() * 256 + m.captured(6).toInt());
    QTcpSocket data;
    data.connectToHost(host_, port);
    if (!data.waitForConnected(timeoutMs_)) lost(u"FAXサーバーのデータ接続ができません"_s);
    const Reply opened = exchange(u"STOT"_s);
    if (opened.code >= 400) throw Error(Error::Kind::Refused, u"%1 %2"_s.arg(opened.code).arg(opened.text));
    static const QRegularExpression fileName(uR"(FILE: ([^\s)]+))"_s);
    QString name = fileName.match(opened.text).captured(1);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = data.write(bytes.constData() + done, bytes.size() - done);
        if (n < 0 || !data.waitForBytesWritten(timeoutMs_)) lost(u"FAXサーバーに文書を送れません"_s);
        done += n;
    }
    data.disconnectFromHost();
    if (data.state() != QTcpSocket::UnconnectedState) data.waitForDisconnected(timeoutMs_);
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
