// The program ended from outside its window, as a desktop ends it: a signal at logout or shutdown, its
// terminal closed, its display lost. Each ends it as 終了 does: the book closed (nothing beside it, no log
// left to fold), its guard released, so no other program or machine is asked about a stopped one.
#include "addressbook/testing/BookFixture.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/Startup.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/forms/testing/PrivateDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QStringList besideTheBook(const QString& book) {
    return QDir(QFileInfo(book).absolutePath())
        .entryList({QFileInfo(book).fileName() + u"*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

// The real program on a book of its own, in a program folder, settings and runtime folder of its own.
class RunningLumaro {
  public:
    explicit RunningLumaro(const QTemporaryDir& home, const QString& book) : book_(book) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"config", "runtime", "program"}) QDir(home.path()).mkpath(QString::fromLatin1(name));
        QFile::setPermissions(home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"LUMARO_HOME"_s, home.filePath(u"program"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        env.insert(u"LUMARO_TIMER_SCALE"_s, u"0"_s);
        if (!env.contains(u"DISPLAY"_s) || qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb"_s)
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        else
            formstesting::PrivateDisplay::forXClient(env);
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QStringLiteral(LM_LUMARO), {book});
    }
    ~RunningLumaro() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }
    // Waits until the program has the book open (its guard names it); false when it never does.
    bool holdsTheBook() {
        if (!program_.waitForStarted()) return false;
        const QByteArray me = "pid=" + QByteArray::number(program_.processId()) + '\n';
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && program_.state() == QProcess::Running) {
            QFile owner(book_ + u"-lock/owner"_s);
            if (owner.open(QIODevice::ReadOnly) && owner.readAll().contains(me)) {
                QThread::msleep(500);  // its window up and idle
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(program_.processId()), number); }
    // How it ended: its exit code, or -1 when it did not end within a minute or crashed.
    int ended() {
        if (!program_.waitForFinished(60000) || program_.exitStatus() != QProcess::NormalExit) return -1;
        return program_.exitCode();
    }

  private:
    QString book_;
    QProcess program_;
};

int addressCount(const QString& book) {
    return db::Connection(db::makeConnectionString(book, u"pw"_s)).scalar(u"SELECT COUNT(*) FROM ADDRESS_INFO"_s).toInt();
}

TEST(ProgramEnd, ASignalEndsTheProgramWithTheBookClosed) {
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        QTemporaryDir home;
        testing_books::makeBook(home, u"顧客.lmdb"_s);
        const QString book = home.filePath(u"顧客.lmdb"_s);
        const int addresses = addressCount(book);
        RunningLumaro lumaro(home, book);
        ASSERT_TRUE(lumaro.holdsTheBook());
        EXPECT_TRUE(QFileInfo::exists(book + u"-wal"_s));
        lumaro.signal(number);
        EXPECT_EQ(lumaro.ended(), 128 + number);
        EXPECT_EQ(besideTheBook(book), QStringList{u"顧客.lmdb"_s}) << "a guard, a log or an index left";
        EXPECT_EQ(addressCount(book), addresses);
    }
}

// Qt ends the program with exit() when its X server goes: from wherever the program is, its book is closed.
TEST(ProgramEnd, TheDisplayLostEndsTheProgramWithTheBookClosed) {
    if (const QString why = formstesting::PrivateDisplay::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir home;
    testing_books::makeBook(home, u"顧客.lmdb"_s);
    const QString book = home.filePath(u"顧客.lmdb"_s);
    formstesting::PrivateDisplay display;
    ASSERT_TRUE(display.start()) << display.error().toStdString();
    RunningLumaro lumaro(home, book);
    ASSERT_TRUE(lumaro.holdsTheBook());
    display.stop();
    EXPECT_NE(lumaro.ended(), -1) << "still running, or crashed";
    EXPECT_EQ(besideTheBook(book), QStringList{u"顧客.lmdb"_s}) << "a guard, a log or an index left";
}

// The end without the window, in the program: the main window's connection and a library's (the sending
// engine's, opened for a run) both close, whichever holds the book last, and the book is left closed; the
// library's own close afterwards finds nothing to do.
using ProgramEndInside = MainWindowTest;

TEST_F(ProgramEndInside, TheEndWithoutTheWindowClosesEveryLibrarysConnection) {
    const QString book = makeBook(u"顧客.lmdb"_s);
    window->OpenDatabase(book);
    ASSERT_TRUE(bookOpen());
    Connect engine;
    engine.SetBaseConnectionString(window->base.ConnectionString);
    engine.SetConnectionString(window->db.ConnectionString);
    ASSERT_TRUE(engine.OpenDb());
    program::AddrConn.reset();  // the window's let go: the run's still holds the book
    ASSERT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));
    EndWithoutWindow();
    EXPECT_EQ(besideTheBook(book), QStringList{u"顧客.lmdb"_s}) << "a guard, a log or an index left";
    engine.CloseDb();
}

}  // namespace
