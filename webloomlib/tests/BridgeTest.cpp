// The bridge against the real page editor, started by the bridge itself (offscreen, as every test runs).
#include "platform/text/Cp932.h"
#include "webloomlib/Channel.h"
#include "webloomlib/webloomlib.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The bridge takes text in Shift-JIS (CP932), so test strings are converted before being passed
// in.
QByteArray sjis(const QString& s) { return text::toCp932(s); }

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test's editor puts its socket in run/lumaro under the test's own temporary folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"run"_s)));
        QDir().mkpath(dir.filePath(u"run"_s));
        QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A null string writes no settings file, so the bridge falls back to its built-in install
        // folder.
        useMachineSettings(QString());
    }
    void TearDown() override {
        // Closes any editor still open, so no test inherits one from another.
        CloseWebloom();
        qunsetenv("XDG_RUNTIME_DIR");
    }
    // The machine-wide settings the bridge reads, in a folder of the test: none, or an install folder.
    void useMachineSettings(const QString& installDir) {
        // A new folder on each call (etc1, etc2, …), so settings written earlier are never read
        // again.
        const QString folder = dir.filePath(u"etc%1"_s.arg(++settingsCount_));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder);
        // Null means no file at all; an empty string still writes an empty InstallDir, which the
        // bridge refuses.
        if (installDir.isNull()) return;
        QSettings machine(folder + u"/Lumaro/Lumaro.conf"_s, QSettings::NativeFormat);
        machine.setValue(u"Webloom/InstallDir"_s, installDir);
    }
    // The editors listening in the runtime folder, by process id.
    QList<pid_t> editors() const {
        QList<pid_t> pids;
        for (const QString& name : QDir(dir.filePath(u"run/lumaro"_s)).entryList({u"webloom-*.sock"_s}, QDir::System))
            pids << static_cast<pid_t>(name.mid(8).chopped(5).toInt());
        return pids;
    }
    pid_t editor() const {
        const QList<pid_t> pids = editors();
        EXPECT_EQ(pids.size(), 1);
        return pids.value(0);
    }
    static QStringList commandLine(pid_t pid) {
        QFile f(u"/proc/%1/cmdline"_s.arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList args;
        // cmdline separates arguments with NUL and ends with one, so the split leaves an empty
        // last piece that removeLast drops.
        for (const QByteArray& a : f.readAll().split('\0')) args << QString::fromLocal8Bit(a);
        args.removeLast();
        return args;
    }
    // Running: neither gone nor ended and waiting to be reaped by the bridge.
    static bool alive(pid_t pid) {
        QFile f(u"/proc/%1/stat"_s.arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray stat = f.readAll();
        // The state letter follows ") ", and the command name before it may itself contain ')',
        // hence the last one; "Z" is an ended child not yet reaped.
        const qsizetype end = stat.lastIndexOf(')');
        return end >= 0 && stat.mid(end + 2, 1) != "Z";
    }
    static bool endsSoon(pid_t pid) {
        // Up to 500 checks 10 ms apart, about five seconds.
        for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !alive(pid);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    static QString html(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? text::fromCp932(f.readAll()) : QString();
    }
    static const char* local(const QString& path) {
        // Static, so the returned pointer stays valid until the next call; each test passes one at
        // a time to the bridge.
        static QByteArray bytes;
        bytes = QFile::encodeName(path);
        return bytes.constData();
    }

    QTemporaryDir dir;
    int settingsCount_ = 0;
};

TEST_F(BridgeTest, WithoutAnEditorEveryCommandAnswersNothing) {
    // With no editor started, every bridge call returns 0, and the save writes no file.
    EXPECT_EQ(CloseWebloom(), 0);
    EXPECT_EQ(WebloomWindow(), 0u);
    EXPECT_EQ(InsertText(sjis(u"{{氏名}}"_s).constData()), 0);
    EXPECT_EQ(InsertObjImage("{{a}}"), 0);
    EXPECT_EQ(InsertObjMultiMedia("{{a}}"), 0);
    EXPECT_EQ(SetCgiAddress("https://enq.example/"), 0);
    EXPECT_EQ(SaveWlmFile(local(file(u"a.wlm"_s))), 0);
    EXPECT_EQ(OutputHtml(local(file(u"a.htm"_s))), 0);
    EXPECT_EQ(OpenWlmFile(local(file(u"a.wlm"_s))), 0);
    EXPECT_FALSE(QFile::exists(file(u"a.wlm"_s)));
}

TEST_F(BridgeTest, ThePageKeepsKeywordsObjectsAndTheQuestionnaireThroughSaveAndOpen) {
    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    EXPECT_EQ(InsertText(sjis(u"ご案内 {{氏名}} 様"_s).constData()), 1);
    EXPECT_EQ(InsertObjImage(sjis(u"{{地図}}"_s).constData()), 1);
    EXPECT_EQ(InsertObjMultiMedia(sjis(u"{{動画}}"_s).constData()), 1);
    // Empty text is still a command the editor accepts.
    EXPECT_EQ(InsertText(""), 1);
    EXPECT_EQ(SetCgiAddress("https://enq.example/cgi?a=1&b=2"), 1);
    EXPECT_EQ(SaveWlmFile(local(file(u"page.wlm"_s))), 1);
    EXPECT_EQ(OutputHtml(local(file(u"page.htm"_s))), 1);
    // Both files are whole when the calls return.
    const QString page = html(file(u"page.htm"_s));
    EXPECT_TRUE(page.contains(u"ご案内 {{氏名}} 様"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<img src=\"{{地図}}\""_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<embed src=\"{{動画}}\""_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"action=\"https://enq.example/cgi?a=1&amp;b=2\""_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"charset=Shift_JIS"_s));
    QFile written(file(u"page.htm"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text::decodeCp932(written.readAll()));  // Shift-JIS throughout

    const pid_t first = editor();
    // After a close the bridge forgets the editor, so the next command returns 0 until a new one
    // is opened.
    ASSERT_EQ(CloseWebloom(), 1);
    EXPECT_TRUE(endsSoon(first));
    EXPECT_EQ(InsertText("x"), 0);

    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    EXPECT_EQ(OpenWlmFile(local(file(u"page.wlm"_s))), 1);
    EXPECT_EQ(OutputHtml(local(file(u"again.htm"_s))), 1);
    // Opening the saved .wlm in a new editor must give the very same page as before.
    EXPECT_EQ(html(file(u"again.htm"_s)), page);
}

TEST_F(BridgeTest, WhatTheEditorCannotDoAnswersNothingAndTheEditorGoesOn) {
    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    // The editor answers failure for files it cannot write or read, and the bridge returns 0; the
    // last call shows that the same editor still takes commands.
    EXPECT_EQ(SaveWlmFile(local(file(u"missing/a.wlm"_s))), 0);
    EXPECT_EQ(OutputHtml(local(file(u"missing/a.htm"_s))), 0);
    EXPECT_EQ(OpenWlmFile(local(file(u"none.wlm"_s))), 0);
    QFile notOurs(file(u"other.wlm"_s));
    ASSERT_TRUE(notOurs.open(QIODevice::WriteOnly));
    notOurs.write("<html>not a page document</html>");
    notOurs.close();
    EXPECT_EQ(OpenWlmFile(local(file(u"other.wlm"_s))), 0);
    EXPECT_EQ(InsertText("a"), 1);
}

// A shown editor names its window, for the tool windows that stand above it; a hidden one has none.
TEST_F(BridgeTest, OnlyExactlyHideStartsTheEditorHidden) {
    const struct {
        const char* mode;
        QStringList args;
    } cases[] = {{"HIDE", {u"HIDE"_s}}, {"hide", {}}, {"SHOW", {}}, {"HIDE ", {}}, {"", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(OpenWebloom(c.mode), 1);
        const QStringList args = commandLine(editor());
        ASSERT_FALSE(args.isEmpty());
        EXPECT_TRUE(args.first().endsWith(u"/webloom"_s));
        EXPECT_EQ(args.mid(1), c.args);
        // A shown editor reports a non-zero window id; a hidden one reports 0.
        EXPECT_EQ(WebloomWindow() != 0, c.args.isEmpty());
        EXPECT_EQ(InsertText("x"), 1);  // the answer's longer form leaves the channel as it was
        const pid_t pid = editor();
        ASSERT_EQ(CloseWebloom(), 1);
        EXPECT_TRUE(endsSoon(pid));
    }
}

TEST_F(BridgeTest, ASecondOpenStartsNoSecondEditorAndADeadOneIsForgotten) {
    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    const pid_t first = editor();
    // The running editor still answers, so the second open returns 1 without starting another.
    EXPECT_EQ(OpenWebloom("SHOW"), 1);
    EXPECT_EQ(editors(), QList<pid_t>{first});

    ::kill(first, SIGKILL);
    ASSERT_TRUE(endsSoon(first));
    // Once the child is found ended, the bridge reaps and forgets it: commands and close both
    // return 0.
    EXPECT_EQ(InsertText("a"), 0);
    EXPECT_EQ(CloseWebloom(), 0);
    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    QList<pid_t> now = editors();
    now.removeAll(first);  // the killed one could not remove its socket
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now.first(), first);
    EXPECT_EQ(InsertText("a"), 1);
}

TEST_F(BridgeTest, AnotherProcessOnTheEditorsSocketIsToldNothing) {
    ASSERT_EQ(OpenWebloom("SHOW"), 1);
    const pid_t pid = editor();
    // The same path the bridge uses for this editor.
    const std::string path = *webloomchannel::socketPath(QFile::encodeName(dir.filePath(u"run/lumaro"_s)).toStdString(), pid);
    // This test program takes the path over: same user, but not the process the bridge started.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    // Each call connects, but the peer's pid is this test, not the started editor, so the bridge
    // closes without sending.
    EXPECT_EQ(InsertText(sjis(u"{{氏名}}"_s).constData()), 0);
    EXPECT_EQ(SetCgiAddress("https://enq.example/"), 0);
    EXPECT_EQ(SaveWlmFile(local(file(u"a.wlm"_s))), 0);
    // At most one pending connection per call above; a zero poll timeout stops as soon as none is
    // waiting.
    for (int i = 0; i < 3; ++i) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        const int fd = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        EXPECT_EQ(::read(fd, &byte, 1), 0);  // connected, then left without a word
        ::close(fd);
    }
    ::close(listener);
    ::unlink(path.c_str());
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(endsSoon(pid));
}

TEST_F(BridgeTest, TheEditorRefusesAFrameLongerThanAnyText) {
    ASSERT_EQ(OpenWebloom("HIDE"), 1);
    const std::string path = *webloomchannel::socketPath(QFile::encodeName(dir.filePath(u"run/lumaro"_s)).toStdString(), editor());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // One byte more than kMaxText, so the editor must close the connection before any text is
    // sent.
    const std::string head = webloomchannel::header(1, webloomchannel::kMaxText + 1);
    ASSERT_EQ(::write(fd, head.data(), head.size()), 8);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 0);  // closed, no answer
    ::close(fd);
    EXPECT_EQ(InsertText("a"), 1);  // and it serves on
}

TEST_F(BridgeTest, NoProgramInTheInstallFolderStartsNothing) {
    // No webloom program is in that folder, so the started child cannot exec it and ends before it
    // listens.
    useMachineSettings(dir.filePath(u"nowhere"_s));
    EXPECT_EQ(OpenWebloom("SHOW"), 0);
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_EQ(InsertText("a"), 0);
    // An empty install folder gives no program, so nothing is started.
    useMachineSettings(u""_s);
    EXPECT_EQ(OpenWebloom("SHOW"), 0);
}

TEST_F(BridgeTest, AProgramThatNeverListensIsNoStartAndIsEnded) {
    // A program that runs but never opens its socket: only a ready editor counts.
    QDir().mkpath(file(u"silent"_s));
    QFile program(file(u"silent/webloom"_s));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The script writes its pid beside itself and then execs sleep under the same pid, so the test
    // can find the process the bridge must end.
    program.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    useMachineSettings(file(u"silent"_s));
    // No socket appears within the five seconds allowed, so start kills the child and returns 0.
    EXPECT_EQ(OpenWebloom("SHOW"), 0);
    QFile pidFile(file(u"silent/webloom.pid"_s));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    // The bridge waited for the child it killed, so it is already gone here.
    EXPECT_FALSE(alive(static_cast<pid_t>(pidFile.readAll().trimmed().toInt())));
    EXPECT_EQ(InsertText("a"), 0);
}

TEST_F(BridgeTest, AnUnsafeRuntimeFolderStartsNothing) {
    ::chmod(QFile::encodeName(dir.filePath(u"run"_s)).constData(), 0700);
    // chmod again because the umask may have narrowed 0755; runtimeFolder refuses a folder open to
    // other users.
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath(u"run/lumaro"_s)).constData(), 0755), 0);
    ::chmod(QFile::encodeName(dir.filePath(u"run/lumaro"_s)).constData(), 0755);
    EXPECT_EQ(OpenWebloom("SHOW"), 0);
    EXPECT_TRUE(editors().isEmpty());
}

}  // namespace
