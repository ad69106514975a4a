// What the book's file holds of its commits: each commit survives a power cut, and the file alone (copied
// without its -wal) catches up with the commits within about a second (a log a killed program left:
// LeftLogTest).
#include "platform/db/Error.h"
#include "platform/db/testing/PowerCutVfs.h"
#include "platform/db/tests/TempDatabase.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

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

void serveEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

TEST(Durability, TheFileAloneCatchesUpWithTheCommits) {
    int argc = 1;
    char name[] = "lm_db_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // the folding after the last commit waits on the event loop
    TempDatabase book;
    const QString copy = book.dir.filePath(u"copy.lmdb"_s);
    db::Connection c = book.connect();
    makeTable(c);

    // A run: commits for 3 s, no event served between them. The file is about a second behind (folds near
    // 1 s and 2 s into the run; what was committed by 1.3 s must be in it, with room for a loaded machine).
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
    serveEvents(1000);
    EXPECT_EQ(rowsInFileAlone(book.path, copy), no);

    // A connection that ends while another stays open on the book (the engine folds only at the last close).
    {
        db::Connection other = book.connect();
        addRow(other, ++no);
    }
    EXPECT_EQ(rowsInFileAlone(book.path, copy), no);

    // A reader of an older state holds the fold back, and it is done once the reader has finished.
    {
        db::Connection reader = book.connect();
        db::Recordset held = reader.query(u"SELECT NO FROM ROWLOG"_s);
        addRow(c, ++no);
        serveEvents(700);
        EXPECT_EQ(rowsInFileAlone(book.path, copy), no - 1);
    }
    serveEvents(1500);
    EXPECT_EQ(rowsInFileAlone(book.path, copy), no);
}
