#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace formstesting {

// An X server of the test's own (Xvfb), the display of what starts while it runs: DISPLAY and
// QT_QPA_PLATFORM=xcb are set by start() and put back by stop() (also on destruction).
class PrivateDisplay {
public:
    // Why there can be none here, or "".
    static QString missing();
    ~PrivateDisplay() { stop(); }
    bool start();
    void stop();
    QString error() const { return error_; }

private:
    QProcess server_;
    QString error_;
    bool started_ = false;
    QByteArray oldDisplay_, oldPlatform_;
};

}  // namespace formstesting
