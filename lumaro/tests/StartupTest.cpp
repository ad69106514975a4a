#include "addressbook/testing/BookFixture.h"
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/testing/OtherInstance.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit());
    }
    void TearDown() override {
        delete program::MainWindow;
        program::MainWindow = nullptr;
        program::AddrConn.reset();
        program::BaseConn.reset();
        qunsetenv("LUMARO_HOME");
    }
    QTemporaryDir home;
    forms::ScriptedMessages messages;
};

// In order: once this process has started, it holds its lock for good.
TEST_F(StartupTest, ASecondInstanceIsRefusedAndTheFirstStarts) {
    const QString lock = home.filePath(u"lumaro.lock"_s);
    {
        OtherInstance first(lock);
        ASSERT_EQ(first.answer(), u"locked"_s);
        EXPECT_FALSE(Main({u"lumaro"_s}, lock));
        EXPECT_EQ(messages.texts(), QStringList{u"Lumaroはすでに起動されています"_s});
        EXPECT_EQ(program::MainWindow, nullptr);
        EXPECT_FALSE(QFile::exists(home.filePath(u"lumaro/base.mdb"_s)));  // the window never loaded
    }
    messages.clear();
    ASSERT_TRUE(Main({u"lumaro"_s}, lock));
    ASSERT_NE(program::MainWindow, nullptr);
    EXPECT_TRUE(program::MainWindow->isVisible());
    EXPECT_TRUE(QFile::exists(home.filePath(u"lumaro/base.mdb"_s)));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(StartupTest, AnUnreadableBaseDatabaseEndsTheProgramWithAMessage) {
    QDir().mkpath(home.filePath(u"lumaro"_s));
    QFile base(home.filePath(u"lumaro/base.mdb"_s));
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write(QByteArray(8192, 'x'));
    base.close();
    EXPECT_FALSE(Main({u"lumaro"_s}, home.filePath(u"lumaro.lock"_s)));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"基本データベース (base.mdb) を開けません。"_s));
    EXPECT_EQ(program::MainWindow, nullptr);
    EXPECT_FALSE(program::BaseConn);
}

TEST_F(StartupTest, ABookOnTheCommandLineThatFailsIsReportedAndTheProgramStartsWithout) {
    // A book that opens as one, but whose address list cannot be read.
    const QString book = testing_books::makeBook(home, u"broken.lmdb"_s);
    {
        db::Connection c(book);
        c.execute(u"DROP TABLE ADDRESS_INFO"_s);
    }
    ASSERT_TRUE(Main({u"lumaro"_s, home.filePath(u"broken.lmdb"_s)}, home.filePath(u"lumaro.lock"_s)));
    ASSERT_NE(program::MainWindow, nullptr);
    EXPECT_TRUE(program::MainWindow->isVisible());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"異常な状態が発生しました\n"_s));
    EXPECT_TRUE(messages.texts().front().contains(u"ADDRESS_INFO"_s));
    EXPECT_FALSE(program::AddrConn);
    EXPECT_TRUE(program::BaseConn);
    EXPECT_EQ(program::MainWindow->windowTitle(), u"Lumaro"_s);
    EXPECT_FALSE(program::MainWindow->menuItem(u"mnuFileCloseDatabase"_s)->isEnabled());
}

}  // namespace
