#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace mail::testing {

// A test peer run by Debian's /usr/bin/python3 on 127.0.0.1 with a free port, in a folder of its own;
// stopped when the object goes. See README.md for the scripts' options and scripted faults.
class MailPeer {
public:
    enum class Kind { Smtp, Pop3 };

    MailPeer(Kind kind, const QStringList& options = {});
    MailPeer(const MailPeer&) = delete;
    MailPeer& operator=(const MailPeer&) = delete;
    ~MailPeer();

    bool isRunning() const { return port_ > 0; }
    int port() const { return port_; }
    QString folder() const { return dir_.path(); }
    // What went wrong starting it, for the test's failure message.
    QString startError() const { return startError_; }

    // The events recorded so far (events.jsonl), oldest first.
    QList<QJsonObject> events() const;
    // The exact bytes of the k-th message received (from 1); empty when there is none.
    QByteArray message(int k) const;

    static QString script(Kind kind);

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString startError_;
};

}  // namespace mail::testing
