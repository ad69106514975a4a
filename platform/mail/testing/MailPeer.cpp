#include "platform/mail/testing/MailPeer.h"

#include "platform/files/testing/TiedChild.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace mail::testing {

QString MailPeer::script(Kind kind) {
    return QStringLiteral(LM_MAIL_PEER_DIR) + (kind == Kind::Smtp ? u"/smtp_peer.py"_s : u"/pop3_peer.py"_s);
}

MailPeer::MailPeer(Kind kind, const QStringList& options) {
    // Debian's own interpreter: the one that has python3-aiosmtpd, whatever PATH holds.
    process_.setProgram(u"/usr/bin/python3"_s);
    // -B: no byte-code cache of peer_common.py in the source tree.
    process_.setArguments(QStringList{u"-B"_s, script(kind), u"--dir"_s, dir_.path()} + options);
    // Its warnings go to a file: a pipe nobody reads could fill and stop the peer.
    process_.setStandardErrorFile(dir_.filePath(u"stderr.txt"_s));
    // A test program that dies takes its peer with it, not leaving it listening.
    files::testing::endWithParent(process_);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        startError_ = process_.errorString();
        return;
    }
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    const QByteArray line = process_.readLine().trimmed();
    if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    if (port_ <= 0) {
        QFile err(dir_.filePath(u"stderr.txt"_s));
        startError_ = QString::fromUtf8(line) + (err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString());
    }
}

MailPeer::~MailPeer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QList<QJsonObject> MailPeer::events() const {
    QList<QJsonObject> out;
    QFile f(dir_.filePath(u"events.jsonl"_s));
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

QByteArray MailPeer::message(int k) const {
    QFile f(dir_.filePath(u"msg-%1.eml"_s.arg(k)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace mail::testing
