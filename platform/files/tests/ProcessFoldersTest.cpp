#include "platform/files/ProcessFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ProcessFolders, OnlyFoldersOfEndedProcessesGo) {
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString gone = QString::number(ended.processId());
    EXPECT_FALSE(files::processRuns(ended.processId()));
    EXPECT_TRUE(files::processRuns(::getpid()));
    EXPECT_FALSE(files::processRuns(0));

    QTemporaryDir base;
    struct Case {
        QString name;
        bool stays;
    };
    const Case cases[] = {
        {gone + u"-1-ab"_s, false},                        // a process that ended
        {gone + u"-x"_s, false},                           // its other folder
        {QString::number(::getpid()) + u"-2-cd"_s, true},  // this process
        {QString::number(::getppid()) + u"-ef"_s, true},   // a running one
        {u"html"_s, true},                                 // no process's
        {u"-12"_s, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(QDir(base.path()).mkpath(k.name + u"/inner"_s));
        QFile f(base.filePath(k.name + u"/inner/file"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    files::removeFoldersOfEndedProcesses(base.path());
    for (const Case& k : cases) EXPECT_EQ(QDir(base.filePath(k.name)).exists(), k.stays) << k.name.toStdString();
    files::removeFoldersOfEndedProcesses(base.filePath(u"missing"_s));  // nothing there: nothing happens
}

}  // namespace
