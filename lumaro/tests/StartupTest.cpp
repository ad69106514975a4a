#include "addressbook/testing/BookFixture.h"
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "lumaro/frmMain.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/testing/OtherPrograms.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/files/testing/LeftFolders.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/testing/OtherInstance.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A program that commits rows to the book and is killed before anything folds its -wal into the file.
void killedWriter(const QString& book, int rows) {
    const QByteArray path = QFile::encodeName(book);
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(raw, "CREATE TABLE KILLED (N INTEGER)", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        for (int n = 1; n <= rows; ++n)
            if (sqlite3_exec(raw, "INSERT INTO KILLED VALUES (1)", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What a query counts in a copy of the book's file alone, made by another program as a user copies a book
// (copying it here while it is open would drop the engine's locks on it); -1 when it cannot be counted.
int countInFileAlone(const QString& book, const char* sql) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.lmdb"_s);
    if (QProcess::execute(u"cp"_s, {book, copy}) != 0) return -1;
    sqlite3* raw = nullptr;
    sqlite3_stmt* count = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(raw, sql, -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(raw);
    return rows;
}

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
    // A start on the book, ended: the book is the last one (前回), let go whole.
    void lastBookOfAnEndedStart(const QString& book) {
        ASSERT_TRUE(Main({u"lumaro"_s, book}, home.filePath(u"first.lock"_s)));
        ASSERT_EQ(program::MainWindow->windowTitle(), u"Lumaro "_s + book);
        delete program::MainWindow;
        program::MainWindow = nullptr;
        program::AddrConn.reset();
        program::BaseConn.reset();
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

// Killed over its book, the program left the last commits in the -wal only; its next start puts them into
// the file, even without a book named.
TEST_F(StartupTest, TheNextStartFoldsTheLastBooksLeftLogIntoItsFile) {
    testing_books::makeBook(home, u"last.lmdb"_s);
    const QString book = home.filePath(u"last.lmdb"_s);
    lastBookOfAnEndedStart(book);
    if (HasFatalFailure()) return;

    killedWriter(book, 10);
    ASSERT_TRUE(QFile::exists(book + u"-wal"_s));
    ASSERT_EQ(countInFileAlone(book, "SELECT COUNT(*) FROM KILLED"), -1);
    ASSERT_TRUE(Main({u"lumaro"_s}, home.filePath(u"second.lock"_s)));
    EXPECT_FALSE(program::AddrConn);
    EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
    EXPECT_EQ(countInFileAlone(book, "SELECT COUNT(*) FROM KILLED"), 10);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Another book put in place of the book after a Lumaro was killed over it: the next start leaves the file as
// it is and sets the killed program's log aside (applied, it would break the file). Opening the book says
// so, after any restart and once, by any spelling of it, naming the kept log and how to put it back.
TEST_F(StartupTest, ALeftLogThatBreaksTheBookIsSetAsideAtTheStartAndToldOnceAtTheNextOpen) {
    testing_books::makeBook(home, u"last.lmdb"_s);
    const QString book = home.filePath(u"last.lmdb"_s);
    lastBookOfAnEndedStart(book);
    if (HasFatalFailure()) return;
    const QString other = home.filePath(u"other.lmdb"_s);
    testing_books::makeBook(home, u"other.lmdb"_s);
    {
        db::Connection c(db::makeConnectionString(other, u"pw"_s));
        // Its addresses fill pages that the killed program's log gives to a table of its own.
        db::Transaction t(c);
        for (int n = 1; n <= 3000; ++n)
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {n, u"他の帳簿の宛先%1"_s.arg(n)});
        t.commit();
    }
    const pid_t child = fork();
    if (child == 0) {  // a Lumaro killed over the book
        try {
            db::Connection c(db::makeConnectionString(book, u"pw"_s));
            c.execute(u"CREATE TABLE KILLED (N INTEGER)"_s);
            for (int n = 0; n < 200; ++n) c.execute(u"INSERT INTO KILLED VALUES (?)"_s, {n});
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QByteArray log = [&] {
        QFile f(book + u"-wal"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(log.isEmpty());
    ASSERT_EQ(QProcess::execute(u"cp"_s, {other, book}), 0);
    const QByteArray file = [&] {
        QFile f(book);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ASSERT_TRUE(Main({u"lumaro"_s}, home.filePath(u"second.lock"_s)));
    EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
    const QStringList setAside = QDir(home.path()).entryList({u"last.lmdb-wal.unmatched-*"_s}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1);
    const QString setAsidePath = home.filePath(setAside.front());
    {
        QFile kept(setAsidePath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), log);
        QFile left(book);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), file) << "the file was changed";
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << "told when the book is opened";

    // The program ends before the book is opened; the next one tells it.
    delete program::MainWindow;
    program::MainWindow = nullptr;
    program::BaseConn.reset();
    ASSERT_TRUE(Main({u"lumaro"_s}, home.filePath(u"third.lock"_s)));
    EXPECT_TRUE(messages.texts().isEmpty());
    program::MainWindow->menuItem(u"mnuFileBeforeDatabase"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    const QString told = messages.texts().front();
    EXPECT_TRUE(told.contains(u"\n"_s + setAsidePath + u"\n"_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"名前を'last.lmdb-wal'に戻す"_s)) << told.toStdString();
    EXPECT_EQ(program::MainWindow->windowTitle(), u"Lumaro "_s + book) << "the book opens as it is";
    program::MainWindow->menuItem(u"mnuFileBeforeDatabase"_s)->trigger();
    EXPECT_EQ(messages.texts().size(), 1) << "told once";
    const QString link = home.filePath(u"link.lmdb"_s);
    ASSERT_TRUE(QFile::link(book, link));
    program::MainWindow->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    program::MainWindow->OpenDatabase(link);
    EXPECT_EQ(messages.texts().size(), 1) << "told once, whatever the spelling";
}

// A guard another machine left (it crashed with the book open): shown with its machine and time, removed
// only on the user's word; Enter (the default) keeps it and the book closed.
TEST_F(StartupTest, AGuardAnotherMachineLeftIsRemovedOnlyOnTheUsersWord) {
    testing_books::makeBook(home, u"shared.lmdb"_s);
    const QString book = home.filePath(u"shared.lmdb"_s);
    ASSERT_TRUE(QDir().mkdir(book + u"-lock"_s));
    {
        QFile owner(book + u"-lock/owner"_s);
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        owner.write("machine=jimu-pc2\nuser=sato\nsince=2026-12-01T09:30:00\npid=4242\n"
                    "machine-id=0123456789abcdef0123456789abcdef\nboot-id=x\nstart=1\n");
    }
    ASSERT_TRUE(Main({u"lumaro"_s, book}, home.filePath(u"second.lock"_s)));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().front().buttons, forms::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(messages.texts().front().startsWith(u"'"_s + book + u"'は jimu-pc2 の sato が使用中です（2026/12/01 09:30から）"_s))
        << messages.texts().front().toStdString();
    EXPECT_FALSE(program::AddrConn);
    EXPECT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));

    messages.clear();
    messages.answer(forms::Answer::Yes);
    program::MainWindow->OpenDatabase(book);
    EXPECT_EQ(messages.texts().size(), 1);
    ASSERT_TRUE(program::AddrConn);
    EXPECT_EQ(program::MainWindow->windowTitle(), u"Lumaro "_s + book);
    QFile owner(book + u"-lock/owner"_s);
    ASSERT_TRUE(owner.open(QIODevice::ReadOnly));
    EXPECT_FALSE(owner.readAll().contains("jimu-pc2")) << "the guard is this program's now";
}

// Something at the guard's name that names nobody (a file put there): said as a guard whose holder cannot be
// told, never as another computer's, and removed only on the user's word.
TEST_F(StartupTest, AGuardThatNamesNobodyIsToldAsSuch) {
    testing_books::makeBook(home, u"shared.lmdb"_s);
    const QString book = home.filePath(u"shared.lmdb"_s);
    {
        QFile guard(book + u"-lock"_s);
        ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(Main({u"lumaro"_s, book}, home.filePath(u"second.lock"_s)));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().front().buttons, forms::Buttons::YesNoDefaultNo);
    const QString asked = messages.texts().front();
    EXPECT_TRUE(asked.contains(u"誰が使用しているかは分かりません"_s) && asked.contains(u"使用していたｺﾝﾋﾟｭｰﾀが使用中に止まって"_s))
        << asked.toStdString();
    EXPECT_FALSE(asked.contains(u"他のコンピュータ"_s));
    EXPECT_FALSE(program::AddrConn);

    messages.clear();
    messages.answer(forms::Answer::Yes);
    program::MainWindow->OpenDatabase(book);
    ASSERT_TRUE(program::AddrConn);
    EXPECT_TRUE(QFileInfo(book + u"-lock"_s).isDir());
}

// Another program has the book: opening it says who, and the book is not opened here.
TEST_F(StartupTest, ABookAnotherProgramHasIsRefusedNamingIt) {
    testing_books::makeBook(home, u"shared.lmdb"_s);
    const QString book = home.filePath(u"shared.lmdb"_s);
    const dbtesting::ProgramHolding other(book);
    ASSERT_TRUE(other.holds());
    ASSERT_TRUE(Main({u"lumaro"_s, book}, home.filePath(u"second.lock"_s)));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(u"が使用中です"_s)) << messages.texts().front().toStdString();
    EXPECT_FALSE(program::AddrConn);
    EXPECT_EQ(program::MainWindow->windowTitle(), u"Lumaro"_s);
}

// While the program runs with the book open, what it wrote is in the book's file alone (without its -wal)
// within about a second.
TEST_F(StartupTest, AChangeIsInTheOpenBooksFileAloneSoonAfter) {
    testing_books::makeBook(home, u"open.lmdb"_s);
    const QString book = home.filePath(u"open.lmdb"_s);
    ASSERT_TRUE(Main({u"lumaro"_s, book}, home.filePath(u"open.lock"_s)));
    ASSERT_TRUE(program::AddrConn);
    const char* const count = "SELECT COUNT(*) FROM CONTENT WHERE CONTENT_NO = 7";
    ASSERT_EQ(countInFileAlone(book, count), 0);
    program::AddrConn->execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) "
                               u"VALUES (7, 'ご案内', '2026/12/16')"_s);
    QTest::qWait(1500);
    EXPECT_EQ(countInFileAlone(book, count), 1);
    EXPECT_TRUE(QFile::exists(book + u"-wal"_s)) << "the book is still open";
}

// The program quit by its user while its book is open: it ends whole (nothing read from freed memory, no
// abort) and lets the book go: no guard, no log left beside it. Each time.
TEST_F(StartupTest, TheProgramQuitWithItsBookOpenEndsWholeAndLetsTheBookGo) {
    const QString book = testing_books::makeBook(home, u"end.lmdb"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMARO_HOME"_s, home.filePath(u"end-home"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"end-run"_s));
    env.insert(u"MALLOC_PERTURB_"_s, u"165"_s);  // what is freed is overwritten: a read of it shows
    QDir().mkpath(home.filePath(u"end-run"_s));
    QFile::setPermissions(home.filePath(u"end-run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LM_END_PROBE), {book});
        ASSERT_TRUE(program.waitForFinished(120000));
        const QByteArray said = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("AddressSanitizer") || said.contains("malloc")) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(book + u"-lock"_s)) << "the guard stayed after a clean end";
        EXPECT_FALSE(QFileInfo::exists(book + u"-wal"_s));
    }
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
