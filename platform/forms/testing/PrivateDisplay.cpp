#include "platform/forms/testing/PrivateDisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace formstesting {

namespace {
const QString kXvfb = u"/usr/bin/Xvfb"_s;
}

QString PrivateDisplay::missing() {
    if (!QFileInfo(kXvfb).isExecutable()) return u"Xvfb is not installed (Debian: xvfb)"_s;
    return {};
}

bool PrivateDisplay::start() {
    // Xvfb picks a free display itself and writes its number once it takes connections: a socket file
    // alone may be there before the server listens, or belong to another test's server. Without -noreset
    // the server starts over when its last client leaves, and soffice, which connects more than once,
    // may find no display while it does.
    server_.start(kXvfb, {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s});
    if (!server_.waitForStarted()) {
        error_ = server_.errorString();
        return false;
    }
    QByteArray written;
    QElapsedTimer waited;
    waited.start();
    while (!written.contains('\n') && waited.elapsed() < 20000 && server_.state() == QProcess::Running)
        if (server_.waitForReadyRead(500)) written += server_.readAllStandardOutput();
    bool ok = false;
    const int number = written.trimmed().toInt(&ok);
    if (!written.contains('\n') || !ok) {
        error_ = u"Xvfb gave no display: "_s + QString::fromLocal8Bit(server_.readAllStandardError());
        server_.kill();
        server_.waitForFinished();
        return false;
    }
    oldDisplay_ = qgetenv("DISPLAY");
    oldPlatform_ = qgetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", (u':' + QString::number(number)).toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    started_ = true;
    return true;
}

void PrivateDisplay::stop() {
    if (!started_) return;
    started_ = false;
    qputenv("DISPLAY", oldDisplay_);
    qputenv("QT_QPA_PLATFORM", oldPlatform_);
    if (oldDisplay_.isEmpty()) qunsetenv("DISPLAY");
    server_.terminate();
    server_.waitForFinished();
}

}  // namespace formstesting
