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
