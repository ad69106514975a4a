/*
 * Tests that cleanup of per-process folders removes only those whose name starts with an ended
 * process's id and a dash, together with everything inside them. It also tests that a process's
 * own folder is made private (mode 0700) and named with its pid. Ended folders under the same base
 * are passed to the callback and removed first, and the own folder goes when its object does. A
 * waited-for `true` child supplies a pid that no longer runs.
 */
#include "platform/files/ProcessFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Only the permission bits (mask 0777), or 0 when stat fails, so a missing path never matches an
// expected mode.
unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(ProcessFolders, OnlyFoldersOfEndedProcessesGo) {
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString gone = QString::number(ended.processId());
    // An ended pid, this process and pid 0: zero is never taken for a running process.
    EXPECT_FALSE(files::processRuns(ended.processId()));
    EXPECT_TRUE(files::processRuns(::getpid()));
    EXPECT_FALSE(files::processRuns(0));

    QTemporaryDir base;
    struct Case {
        QString name;
        bool stays;
    };
    // A name beginning with an ended pid and a dash goes whatever follows it. Names of running
    // pids, names not starting with a number, and a name with nothing before the dash ("-12") all
    // stay.
    const Case cases[] = {
        {gone + u"-1-ab"_s, false},                        // a process that ended
        {gone + u"-x"_s, false},                           // its other folder
        {QString::number(::getpid()) + u"-2-cd"_s, true},  // this process
        {QString::number(::getppid()) + u"-ef"_s, true},   // a running one
        {u"html"_s, true},                                 // no process's
        {u"-12"_s, true},
    };
    for (const Case& k : cases) {
        // Each folder holds a nested folder and a file, so removal has to go through contents, not
        // just an empty folder.
        ASSERT_TRUE(QDir(base.path()).mkpath(k.name + u"/inner"_s));
        QFile f(base.filePath(k.name + u"/inner/file"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    files::removeFoldersOfEndedProcesses(base.path());
    for (const Case& k : cases) EXPECT_EQ(QDir(base.filePath(k.name)).exists(), k.stays) << k.name.toStdString();
    files::removeFoldersOfEndedProcesses(base.filePath(u"missing"_s));  // nothing there: nothing happens
}

// A folder of this process's own: private, named for it, gone with its object; what an ended process left
// under the same base is handed to `before` and removed first, a running one's stays.
TEST(ProcessFolders, AFolderOfThisProcess) {
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    QTemporaryDir top;
    const QString base = top.filePath(u"work/print"_s);
    const QString left = base + u'/' + QString::number(ended.processId()) + u"-AbCdEf"_s;
    // The parent process is running throughout, so its folder must survive.
    const QString running = base + u'/' + QString::number(::getppid()) + u"-GhIjKl"_s;
    ASSERT_TRUE(QDir().mkpath(left));
    ASSERT_TRUE(QDir().mkpath(running));
    QStringList handed;
    QString made;
    {
        // Scoped so the object's end can be checked below; the callback records each ended folder
        // it is handed.
        const auto own = files::makeProcessFolder(base, [&](const QString& f) { handed << f; });
        ASSERT_TRUE(own->isValid());
        made = own->path();
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QString::number(::getpid()) + u'-'));
        EXPECT_EQ(modeOf(made), 0700u);
        // The nested base "work/print" does not exist beforehand, so this checks that the folders
        // made for it get 0700 too.
        EXPECT_EQ(modeOf(base), 0700u);
        EXPECT_EQ(handed, QStringList{left});
        EXPECT_FALSE(QFileInfo::exists(left));
        EXPECT_TRUE(QFileInfo::exists(running));
    }
    EXPECT_FALSE(QFileInfo::exists(made));
}

}  // namespace
