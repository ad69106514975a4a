// What the book's file holds of its commits: each commit survives a power cut, and the file alone (copied
// without its -wal) catches up with the commits within about a second (a log a killed program left:
// LeftLogTest).
#include "platform/db/Error.h"
#include "platform/db/LeftLog.h"
#include "platform/db/LogFolder.h"
#include "platform/db/OpenFiles.h"
#include "platform/db/testing/PowerCutVfs.h"
#include "platform/db/tests/TempDatabase.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void makeTable(db::Connection& c) { c.execute(u"CREATE TABLE ROWLOG (NO LONG NOT NULL, PRIMARY KEY (NO))"_s); }
void addRow(db::Connection& c, int no) { c.execute(u"INSERT INTO ROWLOG (NO) VALUES (?)"_s, {no}); }

// Rows in a database file opened as it is (its -wal beside it, if any); -1 without the table.
int rowsIn(const QString& path) {
    db::Connection c(db::makeConnectionString(path, u"pw"_s));
    try {
        return c.scalar(u"SELECT COUNT(*) FROM ROWLOG"_s).toInt();
    } catch (const db::Error&) {
        return -1;
    }
}

// The file alone, copied by another program as a user would (opening it here beside the open connection
// would drop the engine's locks), then read without any -wal.
int rowsInFileAlone(const QString& path, const QString& copy) {
    QFile::remove(copy);
    QFile::remove(copy + u"-wal"_s);
    if (QProcess::execute(u"cp"_s, {path, copy}) != 0) return -1;
    return rowsIn(copy);
}

// Whether the file alone holds `rows` rows within `ms` (looked at every 100 ms).
bool fileAloneHoldsWithin(const QString& path, const QString& copy, int rows, int ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (rowsInFileAlone(path, copy) == rows) return true;
        if (waited.elapsed() >= ms) return false;
        QThread::msleep(100);
    }
}

// The process's threads that fold logs.
int foldThreads() {
    int n = 0;
    for (const QString& task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_s + task + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == db::detail::LogFolder::kThreadName) ++n;
    }
    return n;
}

}  // namespace

// The layer under test is sound only if it really loses what was not synced.
TEST(Durability, APowerCutLosesWhatWasNotSynced) {
    TempDatabase book;
    dbtesting::PowerCutVfs disk;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(book.path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE ROWLOG (NO INTEGER);"
                           "PRAGMA synchronous=OFF; INSERT INTO ROWLOG VALUES (1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString cut = book.dir.filePath(u"cut.lmdb"_s);
    disk.copyAfterPowerCut(book.path, cut);
    EXPECT_EQ(rowsIn(cut), 0) << "a commit without a sync survived the power cut";
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA synchronous=FULL; INSERT INTO ROWLOG VALUES (2);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    disk.copyAfterPowerCut(book.path, cut);
    EXPECT_EQ(rowsIn(cut), 2);
    sqlite3_close(raw);
}

TEST(Durability, EveryCommitSurvivesAPowerCut) {
    TempDatabase book;
    dbtesting::PowerCutVfs disk;
    const QString cut = book.dir.filePath(u"cut.lmdb"_s);
    {
        db::Connection c = book.connect();
        makeTable(c);
        for (int no = 1; no <= 5; ++no) {
            addRow(c, no);
            disk.copyAfterPowerCut(book.path, cut);
            EXPECT_EQ(rowsIn(cut), no) << "after the commit of row " << no;
        }
        // A transaction's rows together, at its commit.
        db::Transaction t(c);
        addRow(c, 6);
        addRow(c, 7);
        t.commit();
        disk.copyAfterPowerCut(book.path, cut);
        EXPECT_EQ(rowsIn(cut), 7);
    }
    EXPECT_EQ(rowsIn(book.path), 7);
}

// The committing thread never serves an event here (nor has it an event loop): the folds do not need it.
TEST(Durability, TheFileAloneCatchesUpWithTheCommits) {
    TempDatabase book;
    const QString copy = book.dir.filePath(u"copy.lmdb"_s);
    db::Connection c = book.connect();
    makeTable(c);

    // A run: commits for 3 s. The file is about a second behind (folds near 1 s and 2 s into the run; what
    // was committed by 1.3 s must be in it, with room for a loaded machine).
    QElapsedTimer run;
    run.start();
    int no = 0;
    int byEarlierFold = 0;
    while (run.elapsed() < 3000) {
        addRow(c, ++no);
        if (run.elapsed() < 1300) byEarlierFold = no;
        QThread::msleep(20);
    }
    const int alone = rowsInFileAlone(book.path, copy);
    EXPECT_GE(alone, byEarlierFold) << no << " rows committed";

    // Idle afterwards: the rest within a second.
    QThread::msleep(1000);
    EXPECT_EQ(rowsInFileAlone(book.path, copy), no);

    // A connection that ends while another stays open on the book (the engine folds only at the last close):
    // folded at once, not half a second later.
    {
        db::Connection other = book.connect();
        addRow(other, ++no);
    }
    EXPECT_TRUE(fileAloneHoldsWithin(book.path, copy, no, 300));

    // A reader of an older state holds the fold back, and it is done once the reader has finished.
    {
        db::Connection reader = book.connect();
        db::Recordset held = reader.query(u"SELECT NO FROM ROWLOG"_s);
        addRow(c, ++no);
        QThread::msleep(700);
        EXPECT_EQ(rowsInFileAlone(book.path, copy), no - 1);
    }
    EXPECT_TRUE(fileAloneHoldsWithin(book.path, copy, no, 1500));
}

// Closing a book's last connection folds what was left and ends the fold's connection and thread, so the
// engine removes the -wal and nothing folds the file afterwards; a book's writers share one fold thread.
TEST(Durability, ClosingTheBookLeavesNoLogAndNoFoldThread) {
    TempDatabase book;
    const QString link = book.dir.filePath(u"link.lmdb"_s);
    ASSERT_TRUE(QFile::link(book.path, link));
    const QString copy = book.dir.filePath(u"copy.lmdb"_s);
    const int before = foldThreads();
    {
        db::Connection c = book.connect();
        db::Connection byLink(db::makeConnectionString(link, u"pw"_s));
        db::Connection reader(book.connectionString, db::Access::ReadOnly);
        EXPECT_EQ(foldThreads(), before + 1);
        makeTable(c);
        addRow(c, 1);
        addRow(byLink, 2);
        // Closed right after the commits, before any fold was due, and with a reader of an older state
        // holding the log until just before the end.
        db::Recordset held = reader.query(u"SELECT COUNT(*) FROM ROWLOG"_s);
        addRow(c, 3);
    }
    EXPECT_EQ(foldThreads(), before);
    EXPECT_FALSE(QFile::exists(book.path + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(book.path + u"-shm"_s));
    EXPECT_EQ(db::descriptorsOn(book.path), 0);
    EXPECT_EQ(rowsInFileAlone(book.path, copy), 3);

    // Opened again for reading only: no writer, no fold thread.
    db::Connection look(book.connectionString, db::Access::ReadOnly);
    EXPECT_EQ(look.scalar(u"SELECT COUNT(*) FROM ROWLOG"_s).toInt(), 3);
    EXPECT_EQ(foldThreads(), before);
}
