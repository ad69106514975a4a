// One program at a time on a book: a second program is refused in words naming who has it; a guard a killed
// program of this machine left is taken over; one another machine left is broken only when asked; nothing
// beside the book is followed through a link or waited on.
#include "platform/db/BookGuard.h"
#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/db/testing/OtherPrograms.h"
#include "platform/db/tests/TempDatabase.h"
#include "platform/files/testing/FileModes.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

db::Connection connect(const QString& path) { return db::Connection(db::makeConnectionString(path, u"pw"_s)); }

// Runs `open` in another program (forked before this one holds anything) while this one holds the book;
// returns what the other was told, or "opened".
QString whatAnotherProgramIsTold(const QString& book, const std::function<void()>& holdHere) {
    int go[2];
    int told[2];
    if (pipe(go) != 0 || pipe(told) != 0) return u"no pipe"_s;
    const pid_t other = fork();
    if (other == 0) {
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(1);
        QByteArray answer = "opened";
        try {
            db::Connection c = connect(book);
            c.scalar(u"SELECT COUNT(*) FROM T"_s);
        } catch (const db::Error& e) {
            answer = (e.cause() == db::Error::Cause::InUse ? "InUse: " : "Other: ") + e.message().toUtf8();
        }
        if (write(told[1], answer.constData(), size_t(answer.size())) != answer.size()) _exit(1);
        _exit(0);
    }
    QString answer;
    {
        holdHere();
        const char byte = 0;
        if (write(go[1], &byte, 1) != 1) return u"no child"_s;
        int status = 0;
        waitpid(other, &status, 0);
        char text[1024];
        const ssize_t n = read(told[0], text, sizeof text);
        answer = QString::fromUtf8(text, n > 0 ? n : 0);
    }
    for (int fd : {go[0], go[1], told[0], told[1]}) close(fd);
    return answer;
}

QString guardOf(const QString& book) { return book + u"-lock"_s; }

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A guard as another machine leaves it.
QByteArray anotherMachinesGuard(const QString& book) {
    const QByteArray record = "machine=jimu-pc2\nuser=sato\nsince=2026-12-01T09:30:00\npid=4242\n"
                              "machine-id=0123456789abcdef0123456789abcdef\nboot-id=x\nstart=1\n";
    EXPECT_TRUE(QDir().mkdir(guardOf(book)));
    writeFile(guardOf(book) + u"/owner"_s, record);
    return record;
}

// What stands in the book's folder.
QStringList besideTheBook(const QString& book) {
    return QDir(QFileInfo(book).absolutePath())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// Another program on the book: forked at once, it opens the book when told to go, says what it was told
// ("opened", or the error), and keeps the book until it is let go. `first` runs in it before anything else
// (to become another user).
class OtherProgram {
  public:
    explicit OtherProgram(const QString& book, const std::function<void()>& first = {}) {
        if (pipe(go_) != 0 || pipe(told_) != 0 || pipe(end_) != 0) return;
        pid_ = fork();
        if (pid_ != 0) return;
        keepOnly({go_[0], told_[1], end_[0]});  // others' pipes stay theirs: their ends are seen
        if (first) first();
        char byte = 0;
        if (read(go_[0], &byte, 1) != 1) _exit(1);
        QByteArray answer = "opened";
        std::optional<db::Connection> c;
        try {
            c.emplace(connect(book));
            c->execute(u"INSERT INTO T (N) VALUES (1)"_s);
        } catch (const db::Error& e) {
            answer = e.message().toUtf8();
        }
        if (write(told_[1], answer.constData(), size_t(answer.size())) != answer.size()) _exit(1);
        close(told_[1]);
        close(end_[1]);
        while (read(end_[0], &byte, 1) > 0) {
        }
        c.reset();
        _exit(0);
    }
    ~OtherProgram() {
        letGo();
        for (int fd : {go_[0], go_[1], told_[0], told_[1], end_[0]})
            if (fd >= 0) close(fd);
    }
    void go() {
        const char byte = 0;
        EXPECT_EQ(write(go_[1], &byte, 1), 1);
    }
    QString told() {
        close(told_[1]);
        told_[1] = -1;
        QByteArray answer;
        char text[1024];
        for (ssize_t n; (n = read(told_[0], text, sizeof text)) > 0;) answer.append(text, n);
        return QString::fromUtf8(answer);
    }
    // It closes the book and ends.
    void letGo() {
        if (end_[1] >= 0) close(end_[1]);
        end_[1] = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    // Closes every descriptor but the standard ones and these.
    static void keepOnly(std::initializer_list<int> kept) {
        std::vector<int> open;
        for (const QString& fd : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            open.push_back(fd.toInt());
        for (int fd : open)
            if (fd > 2 && std::find(kept.begin(), kept.end(), fd) == kept.end()) close(fd);
    }
    int go_[2] = {-1, -1};
    int told_[2] = {-1, -1};
    int end_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// A program killed with the book open: its guard stays, naming a process of this machine that has ended.
void killedWithTheBookOpen(const QString& book) {
    const pid_t killed = fork();
    if (killed == 0) {
        db::Connection c = connect(book);
        c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
        _exit(0);
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_TRUE(QFileInfo::exists(guardOf(book) + u"/owner"_s));
}

class BookGuard : public ::testing::Test {
protected:
    void SetUp() override { connect(book.path).execute(u"CREATE TABLE T (N LONG)"_s); }
    TempDatabase book;
};

}  // namespace

TEST_F(BookGuard, ASecondProgramIsToldWhoHasTheBookAndTheFirstGoesOn) {
    std::optional<db::Connection> held;
    const QString told = whatAnotherProgramIsTold(book.path, [&] { held.emplace(connect(book.path)); });
    EXPECT_TRUE(told.startsWith(u"InUse: '"_s + QFileInfo(book.path).canonicalFilePath() + u"'は "_s +
                                QSysInfo::machineHostName() + u" の "_s))
        << told.toStdString();
    EXPECT_TRUE(told.contains(u"が使用中です"_s)) << told.toStdString();
    held->execute(u"INSERT INTO T (N) VALUES (1)"_s);
    EXPECT_EQ(held->scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    held.reset();
    EXPECT_FALSE(QFileInfo::exists(guardOf(book.path))) << "released with the last connection";
    // Its own connections share one hold; the book free again, another program opens it.
    EXPECT_EQ(whatAnotherProgramIsTold(book.path, [] {}), u"opened"_s);
}

// A killed program's guard (its process gone, or only a zombie not yet reaped) is taken over without a word.
TEST_F(BookGuard, AGuardAKilledProgramOfThisMachineLeftIsTakenOver) {
    for (const bool reaped : {true, false}) {
        SCOPED_TRACE(reaped ? "reaped" : "a zombie");
        const pid_t killed = fork();
        if (killed == 0) {
            db::Connection c = connect(book.path);
            c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
            _exit(0);
        }
        if (reaped) waitpid(killed, nullptr, 0);
        else
            while (!QFileInfo::exists(guardOf(book.path)) || QFile(guardOf(book.path) + u"/owner"_s).size() == 0)
                usleep(1000);
        if (!reaped) usleep(100000);  // ended, not reaped
        ASSERT_TRUE(QFileInfo::exists(guardOf(book.path)));
        EXPECT_FALSE(db::otherHolder(book.path));
        {
            db::Connection c = connect(book.path);
            EXPECT_GE(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
        }
        EXPECT_FALSE(QFileInfo::exists(guardOf(book.path)));
        if (!reaped) waitpid(killed, nullptr, 0);
    }
}

// Another machine's guard: named with its machine, user and time; broken only by breakGuard, and only as
// it was seen.
TEST_F(BookGuard, AnotherMachinesGuardIsToldAndBrokenOnlyWhenAsked) {
    const QByteArray record = anotherMachinesGuard(book.path);
    const std::optional<db::BookHolder> holder = db::otherHolder(book.path);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->thisMachine);
    EXPECT_EQ(db::inUseMessage(u"book.lmdb"_s, *holder), u"'book.lmdb'は jimu-pc2 の sato が使用中です（2026/12/01 09:30から）"_s);
    try {
        connect(book.path);
        ADD_FAILURE() << "opened under another machine's guard";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::InUse);
        EXPECT_TRUE(e.message().contains(u"jimu-pc2 の sato が使用中です"_s)) << e.message().toStdString();
    }

    db::BookHolder older = *holder;
    older.record = "machine=jimu-pc3\n";
    EXPECT_FALSE(db::breakGuard(book.path, older)) << "a guard made since is not the one seen";
    EXPECT_TRUE(QFileInfo::exists(guardOf(book.path)));
    EXPECT_TRUE(db::breakGuard(book.path, *holder));
    EXPECT_EQ(QDir(QFileInfo(book.path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"test.lmdb"_s});
    EXPECT_EQ(connect(book.path).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 0);
}

// What stands at the guard's name is never followed or waited on: a link to a folder is no guard and names
// nobody (removed only when asked); a FIFO for the owner names nobody either, and is taken over as such.
TEST_F(BookGuard, WhatStandsAtTheGuardsNameIsNeitherFollowedNorWaitedOn) {
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(u"owner"_s), "machine=this\n");
    ASSERT_TRUE(QFile::link(elsewhere.path(), guardOf(book.path)));
    std::optional<db::BookHolder> holder = db::otherHolder(book.path);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->known) << "the link's target was read";
    try {
        connect(book.path);
        ADD_FAILURE() << "opened beside a link at the guard's name";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(u"誰が使用しているかは分かりません"_s)) << e.message().toStdString();
    }
    EXPECT_TRUE(db::breakGuard(book.path, *holder));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(u"owner"_s))) << "the link's target was removed";

    ASSERT_TRUE(QDir().mkdir(guardOf(book.path)));
    ASSERT_EQ(mkfifo(QFile::encodeName(guardOf(book.path) + u"/owner"_s).constData(), 0600), 0);
    EXPECT_FALSE(db::otherHolder(book.path));  // returns: the FIFO is not opened for reading
    EXPECT_EQ(connect(book.path).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 0);
    EXPECT_EQ(besideTheBook(book.path), QStringList{u"test.lmdb"_s});
}

// The book's folder renamed while it is open: the guard goes with it and is released there.
TEST_F(BookGuard, TheGuardFollowsTheBooksFolderWhenItIsRenamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"books"_s));
    const QString path = dir.filePath(u"books/book.lmdb"_s);
    ASSERT_TRUE(QFile::copy(book.path, path));
    {
        db::Connection c = connect(path);
        c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
        ASSERT_TRUE(QDir(dir.path()).rename(u"books"_s, u"renamed"_s));
        c.execute(u"INSERT INTO T (N) VALUES (2)"_s);
    }
    const QString moved = dir.filePath(u"renamed/book.lmdb"_s);
    EXPECT_FALSE(QFileInfo::exists(guardOf(moved)));
    EXPECT_EQ(connect(moved).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 2);
}

// A killed program's guard, taken over by several programs opening the book at once: exactly one has it, the
// others are told who (never that nobody can be named).
TEST_F(BookGuard, OfManyProgramsTakingOverOneLeftGuardExactlyOneHasTheBook) {
    constexpr int kRounds = 12;
    constexpr int kPrograms = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        killedWithTheBookOpen(book.path);
        std::vector<std::unique_ptr<OtherProgram>> programs;
        for (int n = 0; n < kPrograms; ++n) programs.push_back(std::make_unique<OtherProgram>(book.path));
        for (auto& p : programs) p->go();
        int opened = 0;
        for (auto& p : programs) {
            const QString told = p->told();
            if (told == u"opened"_s) ++opened;
            else
                EXPECT_TRUE(told.contains(QSysInfo::machineHostName() + u" の "_s) && told.contains(u"が使用中です"_s))
                    << told.toStdString();
        }
        EXPECT_EQ(opened, 1);
        programs.clear();
        EXPECT_EQ(besideTheBook(book.path), QStringList{u"test.lmdb"_s});
    }
}

// A guard that names nobody (an earlier version killed between making it and writing its owner, an owner
// cut short or emptied by a crash) is taken over once it has stayed so longer than making one takes; one that
// gets its owner meanwhile is judged by it.
TEST_F(BookGuard, AGuardThatNamesNobodyIsTakenOverOnceItOutlivesItsMaking) {
    const struct {
        const char* what;
        std::optional<QByteArray> owner;
    } cases[] = {
        {"no owner", std::nullopt},
        {"an empty owner", QByteArray()},
        {"an owner cut short", QByteArray("machine=jimu-pc1\nuser=ya")},
        {"an owner of blanks", QByteArray(64, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkdir(guardOf(book.path)));
        if (c.owner) writeFile(guardOf(book.path) + u"/owner"_s, *c.owner);
        EXPECT_FALSE(db::otherHolder(book.path)) << "an opening takes it over";
        {
            OtherProgram other(book.path);
            db::Connection taken = connect(book.path);
            taken.execute(u"INSERT INTO T (N) VALUES (1)"_s);
            other.go();
            const QString told = other.told();
            EXPECT_TRUE(told.contains(QSysInfo::machineHostName())) << told.toStdString();
        }
        EXPECT_EQ(besideTheBook(book.path), QStringList{u"test.lmdb"_s});
    }

    // An owner written while it is watched: a live program of this machine has the book. (An empty folder is
    // no guard in the making: a guard is renamed onto it.)
    ASSERT_TRUE(QDir().mkdir(guardOf(book.path)));
    writeFile(guardOf(book.path) + u"/owner"_s, {});
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile owner(guardOf(book.path) + u"/owner"_s);
        QByteArray record = "machine=" + QSysInfo::machineHostName().toUtf8() + "\nuser=sato\nsince=2026-12-17T09:00:00\n";
        QFile id(u"/etc/machine-id"_s);
        if (id.open(QIODevice::ReadOnly)) record += "machine-id=" + id.readAll().trimmed() + '\n';
        QFile boot(u"/proc/sys/kernel/random/boot_id"_s);
        if (boot.open(QIODevice::ReadOnly)) record += "boot-id=" + boot.readAll().trimmed() + '\n';
        record += "pid=" + QByteArray::number(getpid()) + "\n";  // this test program: alive
        if (owner.open(QIODevice::WriteOnly | QIODevice::Truncate)) owner.write(record);
    });
    EXPECT_THROW(connect(book.path), db::Error);
    later.join();
    EXPECT_TRUE(QFileInfo::exists(guardOf(book.path) + u"/owner"_s)) << "a live program's guard was removed";
    QDir(guardOf(book.path)).removeRecursively();
}

// What a program killed while making a guard or removing one left beside the book goes with the next
// opening, an emptied making and a removal holding folders included; another program's guard in the making
// (another machine's, or one just begun) stays.
TEST_F(BookGuard, WhatKilledMakingsAndRemovalsLeftIsSwept) {
    killedWithTheBookOpen(book.path);
    const QString ended = guardOf(book.path) + u".making-1f"_s;
    const QString gone = guardOf(book.path) + u".gone-2e"_s;
    ASSERT_TRUE(QDir().rename(guardOf(book.path), ended));
    ASSERT_TRUE(QDir().mkpath(gone + u"/deeper/still"_s));
    writeFile(gone + u"/owner"_s, "machine=x\n");
    writeFile(gone + u"/deeper/still/note"_s, "x");
    const QString making = guardOf(book.path) + u".making-3d"_s;
    ASSERT_TRUE(QDir().mkdir(making));
    writeFile(making + u"/owner"_s, "machine=jimu-pc2\nuser=sato\nmachine-id=0123\npid=1\n");  // another machine's
    // Cut short before its owner was written, a minute ago; and one begun just now.
    const QString emptied = guardOf(book.path) + u".making-4c"_s;
    ASSERT_TRUE(QDir().mkdir(emptied));
    const timespec minuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(emptied).constData(), minuteAgo, 0), 0);
    ASSERT_TRUE(QDir().mkdir(guardOf(book.path) + u".making-5b"_s));
    {
        db::Connection c = connect(book.path);
        EXPECT_EQ(besideTheBook(book.path),
                  (QStringList{u"test.lmdb"_s, u"test.lmdb-lock"_s, u"test.lmdb-lock.making-3d"_s,
                               u"test.lmdb-lock.making-5b"_s, u"test.lmdb-shm"_s, u"test.lmdb-wal"_s}));
    }
    EXPECT_EQ(besideTheBook(book.path),
              (QStringList{u"test.lmdb"_s, u"test.lmdb-lock.making-3d"_s, u"test.lmdb-lock.making-5b"_s}));
}

// A left guard something was put into (a folder in it) is taken over whole: nothing of it stays aside.
TEST_F(BookGuard, ALeftGuardHoldingAFolderIsTakenOverWhole) {
    killedWithTheBookOpen(book.path);
    ASSERT_TRUE(QDir().mkpath(guardOf(book.path) + u"/inside/deeper"_s));
    {
        db::Connection c = connect(book.path);
        c.execute(u"INSERT INTO T (N) VALUES (2)"_s);
        EXPECT_EQ(besideTheBook(book.path).filter(u".gone-"_s), QStringList());
    }
    EXPECT_EQ(besideTheBook(book.path), QStringList{u"test.lmdb"_s});
}

// A folder the user may write but not list (a drop folder): the guard is made and kept there all the same,
// and a second program is refused.
TEST_F(BookGuard, AFolderThatCanBeWrittenButNotListedKeepsASecondProgramOut) {
    const files::testing::ModesApply modes;  // for root too
    if (!modes.problem().isEmpty()) GTEST_SKIP() << modes.problem().toStdString();
    QTemporaryDir dir;
    const QString drop = dir.filePath(u"drop"_s);
    ASSERT_TRUE(QDir().mkdir(drop));
    const QString shared = drop + u"/shared.lmdb"_s;
    ASSERT_TRUE(QFile::copy(book.path, shared));
    ASSERT_EQ(chmod(QFile::encodeName(drop).constData(), 0333), 0);
    {
        OtherProgram other(shared);
        db::Connection held = connect(shared);
        held.execute(u"INSERT INTO T (N) VALUES (2)"_s);
        EXPECT_TRUE(QFileInfo::exists(guardOf(shared) + u"/owner"_s));
        other.go();
        EXPECT_TRUE(other.told().contains(u"が使用中です"_s));
    }
    EXPECT_FALSE(QFileInfo::exists(guardOf(shared)));
    chmod(QFile::encodeName(drop).constData(), 0755);
}

// Another machine's user removed the guard while a transaction was open (a long import): its commit is refused
// in the words a write gets and nothing of it reaches the book, which the other machine may be writing.
TEST_F(BookGuard, ATransactionWhoseGuardWasRemovedMeanwhileIsNotCommitted) {
    db::Connection held = connect(book.path);
    held.beginTrans();
    held.execute(u"INSERT INTO T (N) VALUES (7)"_s);
    ASSERT_TRUE(dbtesting::anotherMachinesYes(book.path));
    try {
        held.commitTrans();
        ADD_FAILURE() << "committed under another program's guard";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::InUse);
        EXPECT_TRUE(e.message().contains(u"使用中の印が他から取り除かれたため、書き込みません"_s))
            << e.message().toStdString();
    }
    EXPECT_EQ(held.transactionLevel(), 0);
    EXPECT_EQ(held.scalar(u"SELECT COUNT(*) FROM T WHERE N = 7"_s).toInt(), 0);
}

// The guard is read once for a write outside a transaction and twice for a transaction (at its begin and
// its commit), however many statements it holds: on a share each read is a round trip.
TEST_F(BookGuard, AWriteReadsTheGuardOnceAndATransactionTwice) {
    db::Connection c = connect(book.path);
    quint64 before = db::detail::guardChecks();
    c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
    EXPECT_EQ(db::detail::guardChecks() - before, 1u);
    before = db::detail::guardChecks();
    {
        db::Transaction t(c);
        EXPECT_EQ(db::detail::guardChecks() - before, 1u) << "at its begin";
        for (int n = 0; n < 5; ++n) c.execute(u"INSERT INTO T (N) VALUES (?)"_s, {n});
        EXPECT_EQ(db::detail::guardChecks() - before, 1u) << "for its statements";
        t.commit();
    }
    EXPECT_EQ(db::detail::guardChecks() - before, 2u) << "at its commit";
    before = db::detail::guardChecks();
    c.scalar(u"SELECT COUNT(*) FROM T"_s);
    EXPECT_EQ(db::detail::guardChecks() - before, 0u);
}

// The program's end where nothing unwinds (a signal): every connection this thread opened closes, whoever
// holds it, a transaction rolled back; the book is left closed (no guard, no log) and the objects stay usable
// to destroy.
TEST_F(BookGuard, ClosingEverythingLeavesTheBookClosed) {
    db::Connection first = connect(book.path);
    db::Connection second = connect(book.path);
    first.execute(u"INSERT INTO T (N) VALUES (1)"_s);
    second.beginTrans();
    second.execute(u"INSERT INTO T (N) VALUES (2)"_s);
    db::Recordset open = first.query(u"SELECT N FROM T"_s);
    db::closeAll();
    EXPECT_FALSE(first.isOpen());
    EXPECT_FALSE(second.isOpen());
    EXPECT_THROW(first.execute(u"INSERT INTO T (N) VALUES (3)"_s), db::Error);
    EXPECT_EQ(besideTheBook(book.path), QStringList{u"test.lmdb"_s});
    const std::optional<QString> rows = dbtesting::outsideQuery(book.path, u"SELECT group_concat(N) FROM T"_s);
    if (rows) {
        EXPECT_EQ(*rows, u"1"_s);
    }
}

// Another machine's user removed this program's guard (a wrong Yes): this program writes nothing more into a
// book another may be writing, and says why; it reads on, and its close leaves the other's guard standing.
TEST_F(BookGuard, AHolderWhoseGuardWasRemovedWritesNothingMore) {
    OtherProgram other(book.path);
    db::Connection held = connect(book.path);
    held.execute(u"INSERT INTO T (N) VALUES (1)"_s);
    ASSERT_TRUE(dbtesting::anotherMachinesYes(book.path));
    other.go();
    ASSERT_EQ(other.told(), u"opened"_s);
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { held.execute(u"INSERT INTO T (N) VALUES (2)"_s); },
             [&] { db::Transaction t(held); },
         }) {
        try {
            write();
            ADD_FAILURE() << "written under another program's guard";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.cause(), db::Error::Cause::InUse);
            EXPECT_TRUE(e.message().contains(u"使用中の印が他から取り除かれたため、書き込みません"_s))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(held.scalar(u"SELECT COUNT(*) FROM T WHERE N = 2"_s).toInt(), 0);
    held.close();
    EXPECT_TRUE(QFileInfo::exists(guardOf(book.path) + u"/owner"_s)) << "the other program's guard was removed";
}

// One book by two spellings in one program (the folder bind-mounted elsewhere): one hold, released with the
// last connection whichever spelling it came by.
TEST_F(BookGuard, TwoSpellingsOfOneBookShareOneHold) {
    if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    QTemporaryDir mountPoint;
    const QByteArray from = QFile::encodeName(QFileInfo(book.path).absolutePath());
    const QByteArray to = QFile::encodeName(mountPoint.path());
    if (QProcess::execute(u"mount"_s, {u"--bind"_s, QString::fromUtf8(from), QString::fromUtf8(to)}) != 0)
        GTEST_SKIP() << "this machine refuses a bind mount";
    const QString second = mountPoint.filePath(u"test.lmdb"_s);
    ASSERT_NE(QFileInfo(second).canonicalFilePath(), QFileInfo(book.path).canonicalFilePath());
    {
        OtherProgram other(book.path);
        std::optional<db::Connection> first(connect(book.path));
        db::Connection again = connect(second);
        first.reset();
        EXPECT_TRUE(QFileInfo::exists(guardOf(book.path) + u"/owner"_s)) << "released while open by another name";
        other.go();
        EXPECT_TRUE(other.told().contains(u"が使用中です"_s));
        again.execute(u"INSERT INTO T (N) VALUES (1)"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(guardOf(book.path)));
    QProcess::execute(u"umount"_s, {QString::fromUtf8(to)});
}

// Another user's killed program left its guard. In a folder every user may write it is taken over, and
// nothing of it is left beside the book; in a folder with the sticky bit it cannot be, and the words say
// whose it is and what to do.
TEST_F(BookGuard, AnotherUsersLeftGuardIsTakenOverOrToldWithWhatToDo) {
    const dbtesting::OtherUsers users = dbtesting::otherUsers();
    if (!users.missing.isEmpty()) GTEST_SKIP() << users.missing.toStdString();
    for (const bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "sticky" : "shared");
        QTemporaryDir dir;
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), sticky ? 01777 : 0777), 0);
        const QString shared = dir.filePath(u"shared.lmdb"_s);
        ASSERT_TRUE(QFile::copy(book.path, shared));
        ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0666), 0);
        const auto as = [](uid_t uid, gid_t gid) {
            return [uid, gid] {
                if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
            };
        };
        // Killed with the book open: its guard stays.
        ASSERT_TRUE(dbtesting::leftOpenBy(users.first, users.firstGroup, shared));
        ASSERT_TRUE(QFileInfo::exists(guardOf(shared) + u"/owner"_s));
        {
            OtherProgram next(shared, as(users.second, users.secondGroup));
            next.go();
            const QString told = next.told();
            if (sticky) {
                EXPECT_TRUE(told.contains(u"終了した nobody のプログラムが残した使用中の印"_s) &&
                            told.contains(u"管理者"_s))
                    << told.toStdString();
            } else {
                EXPECT_EQ(told, u"opened"_s);
            }
        }
        if (!sticky) {
            EXPECT_EQ(besideTheBook(shared), QStringList{u"shared.lmdb"_s});
        }
    }
}

TEST(FolderKind, LocalFoldersAreNoNetworkFolders) {
    QTemporaryDir dir;
    EXPECT_FALSE(db::isNetworkFolder(dir.path()));
    EXPECT_FALSE(db::fileSystemOf(dir.path()).isEmpty());
    EXPECT_FALSE(db::isNetworkFolder(u"/proc"_s));
}
