// Opening files: what is refused stays byte for byte as it was, read-only connections refuse writes
// with their reason, new files are private, and one call runs one statement.
#include "platform/db/Error.h"
#include "platform/db/tests/TempDatabase.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A file that is missing or unreadable reads as empty bytes.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of another program, in the engine's default rollback-journal mode.
void makeForeignDatabase(const QString& path) {
    // Built through the engine directly, not through db::Connection, so the file keeps the default
    // journal mode and none of this code's settings.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE NOTES (ID INTEGER, BODY TEXT); INSERT INTO NOTES VALUES (1, 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
}

QString connectionFor(const QString& path) { return db::makeConnectionString(path, u"pw"_s); }

// A read-only connection on a foreign file: a missing table throws, reads work, writes fail with
// Cause::ReadOnly and a message naming the reason. The file ends byte for byte unchanged, with no
// -wal, since a reader never switches the journal mode.
TEST(Access, ReadOnlyLooksWithoutChangingAForeignFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    makeForeignDatabase(path);
    const QByteArray before = bytesOf(path);
    {
        db::Connection c(connectionFor(path), db::Access::ReadOnly);
        EXPECT_TRUE(c.isReadOnly());
        EXPECT_THROW(c.query(u"SELECT * FROM INFO"_s), db::Error);
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM NOTES"_s).toInt(), 1);
        try {
            c.execute(u"DELETE FROM NOTES"_s);
            ADD_FAILURE() << "a read-only connection wrote";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.cause(), db::Error::Cause::ReadOnly);
            EXPECT_TRUE(e.message().contains(u"読み取り専用"_s)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
}

// A reader of a WAL file must remove the -wal and -shm it made, unless a writer is still open on
// the file.
TEST(Access, AReadOnlyLookAtAWalFileLeavesNothingBehind) {
    TempDatabase file;
    file.connect().execute(u"CREATE TABLE T (K LONG)"_s);
    const QByteArray before = bytesOf(file.path);
    {
        db::Connection reader(file.connectionString, db::Access::ReadOnly);
        EXPECT_EQ(reader.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 0);
    }
    EXPECT_EQ(bytesOf(file.path), before);
    EXPECT_FALSE(QFile::exists(file.path + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(file.path + u"-shm"_s));

    // A writer that is open keeps its files and goes on working.
    db::Connection writer = file.connect();
    writer.execute(u"INSERT INTO T (K) VALUES (1)"_s);
    // A reader opened and closed at once while the writer is open must not remove the writer's
    // -wal.
    db::Connection(file.connectionString, db::Access::ReadOnly).close();
    EXPECT_TRUE(QFile::exists(file.path + u"-wal"_s));
    writer.execute(u"INSERT INTO T (K) VALUES (2)"_s);
    // A fresh reader sees both rows, so the writer's commits still reach readers after the other
    // reader has gone.
    EXPECT_EQ(db::Connection(file.connectionString, db::Access::ReadOnly).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 2);
}

TEST(Access, AnEmptyFileIsNoDatabaseAndStaysEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"placeholder.lmdb"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A zero-length file. Both kinds of access must throw, and neither may write a header or make
    // a -wal.
    f.close();
    for (const db::Access access : {db::Access::ReadOnly, db::Access::ReadWrite})
        EXPECT_THROW(db::Connection(connectionFor(path), access), db::Error);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
}

TEST(Access, OnlyAWriterTurnsTheFileToWal) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    makeForeignDatabase(path);
    db::Connection reader(connectionFor(path), db::Access::ReadOnly);
    // A reader leaves the foreign file in "delete" mode; only a writer switches it to "wal".
    EXPECT_EQ(reader.scalar(u"PRAGMA journal_mode"_s).toString(), u"delete"_s);
    reader.close();
    db::Connection writer(connectionFor(path));
    EXPECT_FALSE(writer.isReadOnly());
    EXPECT_EQ(writer.scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
}

// Runs check as an ordinary user: root writes files whatever their mode. True when check was.
bool asOrdinaryUser(const std::function<bool()>& check) {
    // Without root, the check runs in this process. Otherwise a child drops to uid 65534, group
    // before user, and its exit code carries the result; 2 marks a failed switch.
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Access, WhatCannotBeWrittenOpensReadOnlyAndRefusesWrites) {
    // Each case gives others every permission but the one write it withholds (on the file, or on
    // the folder), so the ordinary user meets only that refusal.
    const struct {
        const char* what;
        QFile::Permissions file, folder;
    } cases[] = {
        {"write-protected file", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther},
        {"write-protected folder",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther,
         QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther},
    };
    for (const auto& c : cases) {
        TempDatabase file;
        // The table is made before the permissions change; the temporary connection closes at the
        // end of this statement.
        file.connect().execute(u"CREATE TABLE T (K LONG)"_s);
        ASSERT_TRUE(QFile::setPermissions(file.path, c.file));
        ASSERT_TRUE(QFile::setPermissions(file.dir.path(), c.folder));
        const QByteArray before = bytesOf(file.path);
        const bool refused = asOrdinaryUser([&] {
            try {
                db::Connection writer = file.connect();
                // The connection must open as read-only and still read. Any other outcome,
                // including an insert that goes through, returns false.
                if (!writer.isReadOnly() || writer.scalar(u"SELECT COUNT(*) FROM T"_s).toInt() != 0) return false;
                writer.execute(u"INSERT INTO T (K) VALUES (1)"_s);
                return false;
            } catch (const db::Error& e) {
                return e.cause() == db::Error::Cause::ReadOnly;
            }
        });
        EXPECT_TRUE(refused) << c.what;
        EXPECT_EQ(bytesOf(file.path), before) << c.what;
        // The folder's write permission comes back, so the temporary directory can be removed.
        QFile::setPermissions(file.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(Access, NewFilesAreTheOwnersOnly) {
    // With umask 022 a new file would be 0644, so the 0600 checked below must come from the code
    // itself. The previous umask is restored right after the file is made.
    const mode_t previous = umask(022);
    TempDatabase file;
    umask(previous);
    db::Connection c = file.connect();
    c.execute(u"CREATE TABLE T (K LONG)"_s);  // the writer's -wal and -shm exist now
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(file.path + suffix).constData(), &st), 0) << suffix.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix.toStdString();
    }
}

TEST(Access, OneCallRunsOneStatement) {
    TempDatabase file;
    db::Connection c = file.connect();
    c.execute(u"CREATE TABLE T (K LONG)"_s);
    c.execute(u"INSERT INTO T (K) VALUES (1)"_s);
    const QString refused[] = {
        u"SELECT 1; DELETE FROM T"_s,
        u"SELECT 1 -- note\n; DELETE FROM T"_s,
        u"INSERT INTO T (K) VALUES (2); DELETE FROM T"_s,
        u"DROP TABLE T; SELECT 1"_s,
        u"SELECT 1"_s + QChar(0) + u"DELETE FROM T"_s,
        u"SELECT 1; not sql"_s,
    };
    // A second statement is refused after a semicolon, after a comment, after a NUL character, or
    // when it is not SQL.
    for (const QString& sql : refused) EXPECT_THROW(c.execute(sql), db::Error) << sql.toStdString();
    EXPECT_THROW(c.query(u"SELECT K FROM T; DELETE FROM T"_s), db::Error);
    // Count 1 and sum 1 show that none of the refused statements ran: the INSERT of 2 would make
    // the sum 3, and a DELETE would make the count 0.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    EXPECT_EQ(c.scalar(u"SELECT SUM(K) FROM T"_s).toInt(), 1);
    // Trailing semicolons, blanks and comments after the one statement are allowed.
    const QString allowed[] = {u"SELECT 1;"_s, u"SELECT 1 ;  \n"_s, u"SELECT 1; -- done"_s, u"SELECT 1 /* why */ ;;"_s};
    for (const QString& sql : allowed) EXPECT_EQ(c.scalar(sql).toInt(), 1) << sql.toStdString();
}

}  // namespace
