#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace formstesting {

// An X server of the test's own (Xvfb), the display of what starts while it runs: DISPLAY and
// QT_QPA_PLATFORM=xcb are set by start() and put back by stop() (also on destruction). With
// startWindowManager() a real window manager (openbox, on a configuration of its own in a temporary folder)
// frames the windows, as on a desktop: title bars and borders around them, placed by the frame.
class PrivateDisplay {
public:
    // Why there can be none here, or "".
    static QString missing();
    // Why there can be no window manager here (nor a display), or "".
    static QString windowManagerMissing();
    ~PrivateDisplay() { stop(); }
    bool start();
    // Once started: starts the window manager and waits until it manages windows.
    bool startWindowManager();
    void stop();
    QString error() const { return error_; }

    // This test program again, running the tests that filter names (gtest's --gtest_filter, disabled ones
    // included) on a display of its own, with a window manager when asked; what it printed, and whether it
    // passed them all. A test that could not start the display fails instead.
    struct Run {
        bool passed = false;
        QString output;
    };
    static Run runTests(const QString& filter, bool withWindowManager);
    // The environment of a program started as an X client here: under the address sanitizer the X keyboard
    // library reads past strings its check takes for unterminated, so that one check is put aside for it.
    static void forXClient(QProcessEnvironment& env);

private:
    QProcess server_;
    QProcess windowManager_;
    std::unique_ptr<QTemporaryDir> wmConfig_;
    QString error_;
    bool started_ = false;
    QByteArray oldDisplay_, oldPlatform_;
};

}  // namespace formstesting
