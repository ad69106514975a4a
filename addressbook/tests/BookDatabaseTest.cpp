// Whether a file is a book, looked at without changing it, and the book password kept in its hashed form.
#include "addressbook/BookDatabase.h"
#include "addressbook/BookPassword.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <sqlite3.h>

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the whole file, or gives an empty array when the file cannot be opened, so a missing file
// and an empty one compare equal; the tests only compare before and after snapshots of the same
// path.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a connection string for the path with an empty second argument, so the probes below are
// handed a string rather than an open connection.
QString connectionFor(const QString& path) { return db::makeConnectionString(path, QString()); }

TEST(IsOwnDatabase, RefusedFilesStayByteForByte) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath(u"other.db"_s);
    {
        // Creates a plain SQLite file whose INFO table has a DB_CODE column but a different code,
        // so recognition must look at the row's value and not only at whether the table exists.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE INFO (DB_CODE TEXT); INSERT INTO INFO VALUES ('OTHER');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        // The raw handle is closed before any probe, so the test itself holds nothing open on the
        // file.
        sqlite3_close(raw);
    }
    const QString empty = dir.filePath(u"placeholder.lmdb"_s);
    const QString text = dir.filePath(u"note.lmdb"_s);
    // An empty file and a short text file carry the book extension, so the name alone must not
    // make them pass.
    for (const auto& [path, content] : {std::pair{empty, QByteArray()}, std::pair{text, QByteArray("not a book")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // For each refused file, recognition is false, the password read is empty, the bytes are
    // unchanged and no -wal companion file appears beside it.
    for (const QString& path : {foreign, empty, text}) {
        const QByteArray before = bytesOf(path);
        EXPECT_FALSE(basCommon::IsOwnDatabase(connectionFor(path))) << path.toStdString();
        EXPECT_EQ(basCommon::GetDbPassword(connectionFor(path)), QString());
        EXPECT_EQ(bytesOf(path), before) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path + u"-wal"_s)) << path.toStdString();
    }
    // An ordinary read-write SQLite open would create a missing file; the probe must leave this
    // path absent.
    const QString missing = dir.filePath(u"missing.lmdb"_s);
    EXPECT_FALSE(basCommon::IsOwnDatabase(connectionFor(missing)));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(IsOwnDatabase, ABookIsRecognisedWithoutBeingWritten) {
    QTemporaryDir dir;
    const QString book = testing_books::makeBook(dir, u"b.lmdb"_s);
    // makeBook's result is what the probe receives, while the path is needed separately to read
    // the file's bytes and to look for companion files.
    const QString path = dir.filePath(u"b.lmdb"_s);
    const QByteArray before = bytesOf(path);
    EXPECT_TRUE(basCommon::IsOwnDatabase(book));
    EXPECT_EQ(bytesOf(path), before);
    // Neither WAL companion may appear after the probe.
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(path + u"-shm"_s));
}

TEST(RehashDbPassword, APlainTextPasswordIsStoredAgainHashed) {
    QTemporaryDir dir;
    const QString book = testing_books::makeBook(dir, u"b.lmdb"_s);
    db::Connection c(book);
    // Re-reads the password column of the book's own INFO row on every call, so each check sees
    // the current stored value; a NULL column comes back as an empty string through toString.
    auto stored = [&] { return c.scalar(u"SELECT PSWD FROM INFO WHERE DB_CODE = 'LUMARO'"_s).toString(); };
    c.execute(u"UPDATE INFO SET PSWD = 'Himitsu' WHERE DB_CODE = 'LUMARO'"_s);
    // Password comparison is case-sensitive: the lowercase guess does not match the stored value.
    EXPECT_FALSE(basCommon::RehashDbPassword(c, u"himitsu"_s));  // the wrong one changes nothing
    EXPECT_EQ(stored(), u"Himitsu"_s);
    EXPECT_TRUE(basCommon::RehashDbPassword(c, u"Himitsu"_s));
    const QString hashed = stored();
    // The rehashed value carries the scheme prefix, and bookpassword::matches must accept the
    // original plain text against it.
    EXPECT_TRUE(hashed.startsWith(u"pbkdf2-sha256$"_s));
    EXPECT_TRUE(bookpassword::matches(hashed, u"Himitsu"_s));
    EXPECT_FALSE(basCommon::RehashDbPassword(c, u"Himitsu"_s));  // already hashed: left alone
    EXPECT_EQ(stored(), hashed);
    c.execute(u"UPDATE INFO SET PSWD = NULL WHERE DB_CODE = 'LUMARO'"_s);
    EXPECT_FALSE(basCommon::RehashDbPassword(c, QString()));  // no password stays none
    EXPECT_EQ(stored(), QString());
}

TEST(RehashDbPassword, ABookOpenedReadOnlyKeepsItsPasswordAndSaysWhy) {
    QTemporaryDir dir;
    const QString book = testing_books::makeBook(dir, u"b.lmdb"_s);
    // This temporary connection writes the plain password and is destroyed within the same
    // statement, before the read-only connection is opened.
    db::Connection(book).execute(u"UPDATE INFO SET PSWD = 'Himitsu' WHERE DB_CODE = 'LUMARO'"_s);
    db::Connection c(book, db::Access::ReadOnly);
    try {
        basCommon::RehashDbPassword(c, u"Himitsu"_s);
        // Reached only when RehashDbPassword returns instead of throwing; the expected path is the
        // catch below, with a ReadOnly cause.
        ADD_FAILURE() << "a read-only book was written";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::ReadOnly);
    }
    // The password is read back through a new lookup on the book string, so the check does not
    // depend on the read-only connection.
    EXPECT_EQ(basCommon::GetDbPassword(book), u"Himitsu"_s);
}

}  // namespace
