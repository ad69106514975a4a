#include "addressbook/testing/BookFixture.h"
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "lumaro/frmMain.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/files/testing/LeftFolders.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/testing/OtherInstance.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// The letters' copies a killed Lumaro left go when the program starts, another running one's stay; the
// program's own go at its end, one still open in the word processor (a preview's letter) included.
TEST_F(StartupTest, LettersLeftByAnEndedLumaroGoAtTheStartAndItsOwnAtTheEnd) {
    const QString work = home.filePath(u"lumaro/work/word"_s);
    files::testing::LeftFolders left(work, u"letter.doc"_s);
    ASSERT_TRUE(left.isValid());
    ASSERT_TRUE(Main({u"lumaro"_s}, home.filePath(u"lumaro.lock"_s)));
    EXPECT_FALSE(QFileInfo::exists(left.ended()));
    EXPECT_TRUE(QFileInfo::exists(left.running() + u"/letter.doc"_s));

    office::testing::FakeOfficeScope office;
    const QString book = testing_books::makeBook(home, u"b.lmdb"_s);
    const QString letter = home.filePath(u"letter.doc"_s);
    {
        QFile f(letter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ご案内");
    }
    {
        ReplaceText merge;
        merge.lm_merge_word(book, 1, letter);
        ASSERT_FALSE(merge.mergeFailed());
    }
    const QString own = QString::number(QCoreApplication::applicationPid()) + u'-';
    const auto names = [&] { return QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    ASSERT_EQ(names().filter(QRegularExpression(u'^' + own)).size(), 1) << names().join(u' ').toStdString();
    EndProgram();
    EXPECT_EQ(names(), QStringList{QFileInfo(left.running()).fileName()});
}

}  // namespace
