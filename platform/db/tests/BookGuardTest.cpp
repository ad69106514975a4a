// One program at a time on a book: a second program is refused in words naming who has it; a guard a killed
// program of this machine left is taken over; one another machine left is broken only when asked; nothing
// beside the book is followed through a link or waited on.
#include "platform/db/BookGuard.h"
#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"
#include "platform/db/tests/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <functional>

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

// What stands at the guard's name is never followed or waited on: a link to a folder, a FIFO for the owner.
TEST_F(BookGuard, WhatStandsAtTheGuardsNameIsNeitherFollowedNorWaitedOn) {
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(u"owner"_s), "machine=this\n");
    ASSERT_TRUE(QFile::link(elsewhere.path(), guardOf(book.path)));
    std::optional<db::BookHolder> holder = db::otherHolder(book.path);
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->machine.isEmpty()) << "the link's target was read";
    EXPECT_THROW(connect(book.path), db::Error);
    EXPECT_TRUE(db::breakGuard(book.path, *holder));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(u"owner"_s))) << "the link's target was removed";

    ASSERT_TRUE(QDir().mkdir(guardOf(book.path)));
    ASSERT_EQ(mkfifo(QFile::encodeName(guardOf(book.path) + u"/owner"_s).constData(), 0600), 0);
    holder = db::otherHolder(book.path);  // returns: the FIFO is not opened for reading
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->machine.isEmpty());
    EXPECT_TRUE(db::breakGuard(book.path, *holder));
    EXPECT_EQ(connect(book.path).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 0);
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

TEST(FolderKind, LocalFoldersAreNoNetworkFolders) {
    QTemporaryDir dir;
    EXPECT_FALSE(db::isNetworkFolder(dir.path()));
    EXPECT_FALSE(db::fileSystemOf(dir.path()).isEmpty());
    EXPECT_FALSE(db::isNetworkFolder(u"/proc"_s));
}
