#include "addressbook/DebugLog.h"
#include "platform/files/testing/FifoTrap.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(path); }
    void TearDown() override { QFile::remove(path); }
    const QString path = debuglog::DebugLogPath();
};

TEST_F(DebugLogTest, ALogOpenToOthersIsMadeTheOwnersAloneAndKeepsItsLines) {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier\r\n");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    debuglog::WriteDebugLog(u"frmReadySend start"_s);
    EXPECT_EQ(modeOf(path), 0600);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "earlier\r\nfrmReadySend start\r\n");
}

// Kept open for a run: every line is in the file as soon as it is written (nothing waits in a buffer for
// a crash to lose), through nested keepers, and the log is opened anew once the last one is gone.
TEST_F(DebugLogTest, AKeptLogHasEachLineAtOnce) {
    const auto content = [this] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        const debuglog::KeepOpen run;
        debuglog::WriteDebugLog(u"row 1"_s);
        EXPECT_EQ(content(), "row 1\r\n");
        {
            const debuglog::KeepOpen inner;
            debuglog::WriteDebugLog(QStringList{u"row 2"_s, u"row 3"_s});
        }
        EXPECT_EQ(content(), "row 1\r\nrow 2\r\nrow 3\r\n");
        EXPECT_EQ(modeOf(path), 0600);
    }
    QFile::remove(path);
    debuglog::WriteDebugLog(u"after"_s);
    EXPECT_EQ(content(), "after\r\n");
}

// Whether anyone listens on it or not, a FIFO in the log's place gets nothing and keeps nobody waiting.
TEST_F(DebugLogTest, AFifoInItsPlaceNeitherBlocksNorGetsTheLines) {
    for (const bool listened : {false, true}) {
        SCOPED_TRACE(listened ? "listened" : "not listened");
        files::testing::FifoTrap fifo(path);
        ASSERT_TRUE(fifo.made());
        if (listened) fifo.listen();
        EXPECT_TRUE(fifo.endsWithoutWaiting([] { debuglog::WriteDebugLog(u"sql=UPDATE SENDLOG"_s); }));
        EXPECT_EQ(fifo.heard(), QByteArray());
        QFile::remove(path);
    }
}

}  // namespace
