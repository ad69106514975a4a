#include "platform/forms/testing/PrivateDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace formstesting {

namespace {
const QString kXvfb = u"/usr/bin/Xvfb"_s;
const QString kOpenbox = u"/usr/bin/openbox"_s;

// The window manager's whole configuration: its own defaults (theme, title bar, placement), no menu, no
// session. A window's title bar and borders are what the tests measure.
constexpr char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

// Whether a window manager has said it runs on the display (xprop, which speaks for the root window).
bool windowManagerRuns() {
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().contains("window id #");
}
}  // namespace

QString PrivateDisplay::missing() {
    if (!QFileInfo(kXvfb).isExecutable()) return u"Xvfb is not installed (Debian: xvfb)"_s;
    return {};
}

QString PrivateDisplay::windowManagerMissing() {
    if (QString why = missing(); !why.isEmpty()) return why;
    if (!QFileInfo(kOpenbox).isExecutable()) return u"openbox is not installed (Debian: openbox)"_s;
    for (const QString& tool : {u"xprop"_s, u"xwininfo"_s})
        if (QStandardPaths::findExecutable(tool).isEmpty()) return tool + u" is not installed (Debian: x11-utils)"_s;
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

bool PrivateDisplay::startWindowManager() {
    if (!started_) {
        error_ = u"no display to manage"_s;
        return false;
    }
    wmConfig_ = std::make_unique<QTemporaryDir>();
    QFile config(wmConfig_->filePath(u"rc.xml"_s));
    if (!wmConfig_->isValid() || !config.open(QIODevice::WriteOnly) || config.write(kOpenboxConfig) < 0) {
        error_ = u"cannot write the window manager's configuration"_s;
        return false;
    }
    config.close();
    // Nothing of the user's own configuration or caches: every folder it looks in is the temporary one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s, u"HOME"_s})
        env.insert(name, wmConfig_->path());
    windowManager_.setProcessEnvironment(env);
    windowManager_.setProcessChannelMode(QProcess::MergedChannels);
    windowManager_.start(kOpenbox, {u"--sm-disable"_s, u"--config-file"_s, config.fileName()});
    if (!windowManager_.waitForStarted()) {
        error_ = windowManager_.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!windowManagerRuns()) {
        if (waited.elapsed() > 20000 || windowManager_.state() != QProcess::Running) {
            error_ = u"openbox did not take the display: "_s + QString::fromLocal8Bit(windowManager_.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void PrivateDisplay::stop() {
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        if (!windowManager_.waitForFinished(5000)) windowManager_.kill();
        windowManager_.waitForFinished();
    }
    wmConfig_.reset();
    if (!started_) return;
    started_ = false;
    qputenv("DISPLAY", oldDisplay_);
    qputenv("QT_QPA_PLATFORM", oldPlatform_);
    if (oldDisplay_.isEmpty()) qunsetenv("DISPLAY");
    server_.terminate();
    server_.waitForFinished();
}

PrivateDisplay::Run PrivateDisplay::runTests(const QString& filter, bool withWindowManager) {
    Run result;
    PrivateDisplay display;
    if (!display.start() || (withWindowManager && !display.startWindowManager())) {
        result.output = display.error();
        return result;
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    forXClient(env);
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(),
              {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter="_s + filter});
    if (!run.waitForFinished(300000)) {
        run.kill();
        run.waitForFinished();
    }
    result.output = QString::fromLocal8Bit(run.readAll());
    result.passed = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                    result.output.contains(u"[  PASSED  ]"_s) && !result.output.contains(u"[  PASSED  ] 0 tests"_s) &&
                    !result.output.contains(u"[  FAILED  ]"_s) &&
                    !result.output.contains(u"[  SKIPPED ]"_s);
    return result;
}

void PrivateDisplay::forXClient(QProcessEnvironment& env) {
    // The X keyboard library copies the X server's unterminated names with strndup and their length, which
    // strict string checks read past. The check stays on everywhere else.
    if (env.contains(u"ASAN_OPTIONS"_s))
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":strict_string_checks=0"_s);
}

}  // namespace formstesting
