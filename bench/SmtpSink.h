#pragma once

#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace benchsink {

// Postfix's smtp-sink on a free port of 127.0.0.1, the mail benches' receiver: started, then waited for
// until it listens. Stopped with the object, or earlier by stop().
class SmtpSink {
public:
    // False, with the reason on stderr, when it does not start.
    bool start() {
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port_ = probe.serverPort();
        }
        QStringList args{QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("256")};
        if (::geteuid() == 0) args = QStringList{QStringLiteral("-u"), QStringLiteral("nobody")} + args;  // it refuses to stay root
        process_.start(QStringLiteral("/usr/sbin/smtp-sink"), args);
        if (!process_.waitForStarted(5000)) {
            std::fprintf(stderr, "smtp-sink: %s\n", qPrintable(process_.errorString()));
            return false;
        }
        for (int i = 0; i < 50; ++i) {  // until it listens
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
            if (probe.waitForConnected(100)) break;
            QThread::msleep(100);
        }
        return true;
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    ~SmtpSink() { stop(); }

    int port() const { return port_; }
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    int port_ = 0;
};

}  // namespace benchsink
