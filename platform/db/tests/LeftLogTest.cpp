// The write-ahead log a killed program left beside a database: folded into the file it was written on,
// set aside (the file untouched, the log kept under another name) where the file is another, left alone
// while a program has it open.
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/LeftLog.h"
#include "platform/db/LogMark.h"
#include "platform/db/tests/TempDatabase.h"

#include <sqlite3.h>

#include <QThread>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Work = std::function<void(const QString& path)>;

db::Connection connect(const QString& path) { return db::Connection(db::makeConnectionString(path, u"pw"_s)); }
void addRow(const QString& path, int no) { connect(path).execute(u"INSERT INTO ROWLOG (NO) VALUES (?)"_s, {no}); }
void addRow(db::Connection& c, int no) { c.execute(u"INSERT INTO ROWLOG (NO) VALUES (?)"_s, {no}); }

// A book with its rows 1..rows, closed (folded whole).
void makeBook(const QString& path, int rows) {
    db::catalog::createDatabase(db::makeConnectionString(path, u"pw"_s));
    db::Connection c = connect(path);
    c.execute(u"CREATE TABLE ROWLOG (NO LONG NOT NULL, PRIMARY KEY (NO))"_s);
    c.execute(u"CREATE TABLE NOTE (NO LONG NOT NULL, TXT TEXT(50), PRIMARY KEY (NO))"_s);
    for (int no = 1; no <= rows; ++no) addRow(c, no);
}

// A program that ran `work` on the book and was killed: nothing it would have done at its end happened.
void killedAfter(const QString& path, const Work& work) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            work(path);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path + u"-wal"_s));
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows in a copy of the file alone (no -wal), -1 without the table.
int rowsInFileAlone(const QString& path) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.lmdb"_s);
    if (!QFile::copy(path, copy)) return -1;
    try {
        return connect(copy).scalar(u"SELECT COUNT(*) FROM ROWLOG"_s).toInt();
    } catch (const db::Error&) {
        return -1;
    }
}

// Whether copies of the file and its log fold into a file that the engine's integrity check passes.
bool foldsCleanly(const QString& path) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.lmdb"_s);
    if (!QFile::copy(path, copy) || !QFile::copy(path + u"-wal"_s, copy + u"-wal"_s)) return false;
    sqlite3* raw = nullptr;
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    sqlite3_close(raw);
    return ok;
}


void copyOver(const QString& from, const QString& to) {
    // As a user puts a file back: written over the old one in place, as cp does.
    ASSERT_EQ(QProcess::execute(u"cp"_s, {from, to}), 0);
}

// Row 11 on a connection that stays open; row 12 on one that closes, which folds the whole log into the
// file; rows 13 and 14 start the log over.
void foldMidway(const QString& path) {
    db::Connection c = connect(path);
    addRow(c, 11);
    addRow(path, 12);  // a connection that closes: folds all
    addRow(c, 13);
    addRow(c, 14);
    _exit(0);
}

void killedBeforeAFold(const QString& path) {
    db::Connection c = connect(path);
    addRow(c, 11);
    _exit(0);
}

}  // namespace

// A crash leaves the file and its own log: the log goes into the file, whatever the writer got to do before.
TEST(LeftLog, ACrashedProgramsOwnLogIsFoldedIntoItsFile) {
    struct Case {
        const char* what;
        Work crash;
        int rows;
        bool fileBehind = true;  // the file alone lacks rows before the fold
    };
    const Case cases[] = {
        {"killed before its first fold", killedBeforeAFold, 11},
        {"killed after a fold, in the log started over", foldMidway, 14},
        {"killed after a fold only partly done while a reader held the log back",
         [](const QString& p) {
             db::Connection c = connect(p);
             addRow(p, 11);  // folded whole on closing
             c.execute(u"INSERT INTO NOTE (NO, TXT) VALUES (1, 'on pages of its own')"_s);  // starts the log over
             db::Connection reader = connect(p);
             db::Recordset held = reader.query(u"SELECT NO FROM ROWLOG"_s);
             addRow(c, 12);
             addRow(p, 13);  // its fold stops where the reader reads: the note goes into the file, not the rows
             _exit(0);
         },
         13},
        {"killed after a fold, before its record",
         [](const QString& p) {
             // Folds run beside the writers: each step waits for the record its fold leaves.
             const auto folded = [&](quint32 salt1) {
                 for (int i = 0; i < 500; ++i) {
                     const auto m = db::detail::readLogMark(p);
                     if (m && m->kind == db::detail::LogMark::Kind::FoldedPage && m->salt1 != salt1) return *m;
                     QThread::msleep(10);
                 }
                 _exit(1);
             };
             db::Connection c = connect(p);
             addRow(p, 11);
             const db::detail::LogMark first = folded(0);  // folded whole
             const QByteArray record = bytesOf(p + u"-logmark"_s);
             addRow(c, 12);  // the log started over
             addRow(p, 13);
             folded(first.salt1);  // folded whole
             QFile put(p + u"-logmark"_s);  // the record as it was before that fold
             if (!put.open(QIODevice::WriteOnly) || put.write(record) != record.size() || !put.flush()) _exit(1);
             _exit(0);
         },
         13, false},
        {"killed, a program that keeps no record of the file (an earlier one)",
         [](const QString& p) {
             sqlite3* raw = nullptr;
             sqlite3_open_v2(QFile::encodeName(p).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
             sqlite3_exec(raw, "INSERT INTO ROWLOG (NO) VALUES (11); INSERT INTO ROWLOG (NO) VALUES (12)", nullptr,
                          nullptr, nullptr);
             _exit(0);
         },
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString book = dir.filePath(u"book.lmdb"_s);
        makeBook(book, 10);
        killedAfter(book, c.crash);
        if (c.fileBehind) {
            ASSERT_LT(rowsInFileAlone(book), c.rows);
        }

        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Folded);
        EXPECT_EQ(rowsInFileAlone(book), c.rows);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"book.lmdb"_s}) << "log, index and record gone";
        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Nothing) << "no log left: nothing to do";
    }
}

// Where the file at the path is not the one the log was written on, nothing is applied: the file stays byte
// for byte, the log is kept under a name that says it did not match.
TEST(LeftLog, ALogIsSetAsideWhereTheFileIsNotTheOneItWasWrittenOn) {
    struct Case {
        const char* what;
        std::function<void(QTemporaryDir& dir, const QString& book)> arrange;
    };
    // A backup of the book taken at 10 rows; the book then changed and folded; a program killed over it.
    const auto backupPutBack = [](const Work& crash) {
        return [crash](QTemporaryDir& dir, const QString& book) {
            const QString backup = dir.filePath(u"backup.lmdb"_s);
            ASSERT_TRUE(QFile::copy(book, backup));
            connect(book).execute(u"INSERT INTO NOTE (NO, TXT) VALUES (1, 'after the backup')"_s);
            killedAfter(book, crash);
            copyOver(backup, book);
            // Nothing in the files themselves tells this log from the book's own: it folds into a sound file
            // that mixes the two (the note lost, the killed program's rows kept).
            ASSERT_TRUE(foldsCleanly(book));
        };
    };
    const Case cases[] = {
        {"a backup put back, the log from before the first fold",
         backupPutBack(killedBeforeAFold)},
        {"a backup put back, the log from after a fold", backupPutBack(foldMidway)},
        {"another book copied over it",
         [](QTemporaryDir& dir, const QString& book) {
             killedAfter(book, killedBeforeAFold);
             const QString other = dir.filePath(u"other.lmdb"_s);
             db::catalog::createDatabase(db::makeConnectionString(other, u"pw"_s));
             connect(other).execute(u"CREATE TABLE ADDRESS (ID LONG NOT NULL, NAME TEXT(50), PRIMARY KEY (ID))"_s);
             copyOver(other, book);
         }},
        {"another book's log put beside it",
         [](QTemporaryDir& dir, const QString& book) {
             const QString other = dir.filePath(u"other.lmdb"_s);
             db::catalog::createDatabase(db::makeConnectionString(other, u"pw"_s));
             {
                 db::Connection c = connect(other);
                 c.execute(u"CREATE TABLE ADDRESS (ID LONG NOT NULL, NAME TEXT(50), PRIMARY KEY (ID))"_s);
                 db::Transaction t(c);
                 for (int id = 1; id <= 300; ++id)
                     c.execute(u"INSERT INTO ADDRESS (ID, NAME) VALUES (?, '山田 太郎')"_s, {id});
                 t.commit();
             }
             killedAfter(other, [](const QString& p) {
                 db::Connection c = connect(p);
                 c.execute(u"UPDATE ADDRESS SET NAME = '山田 花子' WHERE ID = 150"_s);
                 _exit(0);
             });
             ASSERT_TRUE(QFile::copy(other + u"-wal"_s, book + u"-wal"_s));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString book = dir.filePath(u"book.lmdb"_s);
        makeBook(book, 10);
        c.arrange(dir, book);
        const QByteArray file = bytesOf(book);
        const QByteArray log = bytesOf(book + u"-wal"_s);

        const db::LeftLog left = db::foldLeftLog(book);
        EXPECT_EQ(left.outcome, db::LeftLog::Outcome::SetAside);
        EXPECT_EQ(bytesOf(book), file) << "the file was changed";
        EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
        EXPECT_TRUE(left.setAsideAs.startsWith(book + u"-wal.unmatched-"_s)) << left.setAsideAs.toStdString();
        EXPECT_EQ(bytesOf(left.setAsideAs), log) << "the log was not kept whole";
        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Nothing);
    }
}

// Another program has the book open (its -shm locks say so), or a connection here: its log is its own to
// fold; nothing is read, moved or written.
TEST(LeftLog, ALogAProgramHasOpenIsLeftAlone) {
    QTemporaryDir dir;
    const QString book = dir.filePath(u"book.lmdb"_s);
    makeBook(book, 10);
    int written[2];
    int end[2];
    ASSERT_EQ(pipe(written), 0);
    ASSERT_EQ(pipe(end), 0);
    const pid_t other = fork();
    if (other == 0) {  // writes and keeps the book open until told to end
        db::Connection c = connect(book);
        addRow(c, 11);
        addRow(c, 12);
        char byte = 0;
        if (write(written[1], &byte, 1) != 1 || read(end[0], &byte, 1) != 1) _exit(1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(written[0], &byte, 1), 1);
    const QStringList files = {book, book + u"-wal"_s, book + u"-shm"_s};
    QList<QByteArray> before;
    for (const QString& f : files) before << bytesOf(f);

    EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::InUse);
    for (int i = 0; i < files.size(); ++i) EXPECT_EQ(bytesOf(files[i]), before[i]) << files[i].toStdString();
    ASSERT_EQ(write(end[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    for (int fd : {written[0], written[1], end[0], end[1]}) close(fd);

    {
        db::Connection open = connect(book);
        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::InUse);
        EXPECT_TRUE(QFile::exists(book + u"-wal"_s));
        EXPECT_EQ(open.scalar(u"SELECT COUNT(*) FROM ROWLOG"_s).toInt(), 12);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"book.lmdb"_s});
}

TEST(LeftLog, NoLogIsFoldedIntoWhatIsNoDatabaseOrIsGone) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(u"notes.lmdb"_s);
    const QByteArray text = "not a database, whatever lies beside it\n";
    for (const QString& name : {notes, QString(notes + u"-wal"_s)}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    EXPECT_EQ(db::foldLeftLog(notes).outcome, db::LeftLog::Outcome::Nothing);
    EXPECT_EQ(bytesOf(notes), text);
    EXPECT_EQ(bytesOf(notes + u"-wal"_s), text);

    // The book moved away, its log left behind: nothing is made in its place.
    const QString moved = dir.filePath(u"moved.lmdb"_s);
    QFile::copy(notes + u"-wal"_s, moved + u"-wal"_s);
    EXPECT_EQ(db::foldLeftLog(moved).outcome, db::LeftLog::Outcome::Nothing);
    EXPECT_FALSE(QFile::exists(moved));
}
