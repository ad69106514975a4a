// A book on media that cannot be written from here (a folder mounted read-only): read as it stands, in
// either journal mode, nothing made beside it; a log beside it that cannot be read without an index is
// refused in words; a guard an ended program of this machine left there is no obstacle to reading, another
// machine's is told with what to do, since it cannot be removed from here.
#include "platform/db/BookGuard.h"
#include "platform/db/Error.h"
#include "platform/db/tests/TempDatabase.h"
#include "platform/files/testing/ReadOnlyMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

db::Connection connect(const QString& path) { return db::Connection(db::makeConnectionString(path, u"pw"_s)); }

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A folder holding the book `name`, with a view of it mounted read-only.
class ReadOnlyMedia : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(dir.filePath(u"media"_s)) && QDir().mkdir(dir.filePath(u"view"_s)));
        book = media(u"book.lmdb"_s);
        db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
        db::Connection c = connect(book);
        c.execute(u"CREATE TABLE T (N LONG)"_s);
        c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
    }
    // Mounts the view; false (the test skips) where the machine cannot.
    bool mount() {
        mounted.emplace(dir.filePath(u"media"_s), dir.filePath(u"view"_s));
        return mounted->problem().isEmpty();
    }
    QString media(const QString& name) const { return dir.filePath(u"media/"_s + name); }
    QString view(const QString& name) const { return dir.filePath(u"view/"_s + name); }

    QTemporaryDir dir;
    QString book;
    std::optional<files::testing::ReadOnlyMount> mounted;
};

// A book last used on a local disk is in WAL mode, and one used on a share in the rollback journal's: both
// are read where neither an index nor a guard can be made, and say they are read-only.
TEST_F(ReadOnlyMedia, ABookInEitherJournalModeIsRead) {
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        if (!wal) {
            // As a share leaves it: the engine alone, since a writer here keeps the log's mode.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(book).constData(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        const QStringList before = entries(dir.filePath(u"media"_s));
        ASSERT_EQ(before, QStringList{u"book.lmdb"_s});
        if (!mount()) GTEST_SKIP() << mounted->problem().toStdString();
        {
            db::Connection c = connect(view(u"book.lmdb"_s));
            EXPECT_TRUE(c.isReadOnly());
            EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
            try {
                c.execute(u"INSERT INTO T (N) VALUES (2)"_s);
                ADD_FAILURE() << "written on read-only media";
            } catch (const db::Error& e) {
                EXPECT_EQ(e.cause(), db::Error::Cause::ReadOnly) << e.message().toStdString();
            }
            db::Connection look(db::makeConnectionString(view(u"book.lmdb"_s), u"pw"_s), db::Access::ReadOnly);
            EXPECT_EQ(look.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
        }
        mounted.reset();
        EXPECT_EQ(entries(dir.filePath(u"media"_s)), before);
    }
}

// Copied while a program had it open: with its log and index the book is read whole; with its log alone the
// log cannot be read, and the book is refused in words rather than shown without its last commits.
TEST_F(ReadOnlyMedia, ALogBesideTheBookIsReadWithItsIndexOrRefusedInWords) {
    ASSERT_TRUE(QDir(dir.filePath(u"media"_s)).removeRecursively() && QDir().mkdir(dir.filePath(u"media"_s)));
    {
        // Another program's connection, as it stands on the disk mid-work; copied as a copy program takes files.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(u"original.db"_s)).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE T (N); "
                                    "INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        for (const char* suffix : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(dir.filePath(u"original.db"_s) + QString::fromLatin1(suffix),
                                    media(u"book.lmdb"_s) + QString::fromLatin1(suffix)));
        sqlite3_close(raw);
    }
    if (!mount()) GTEST_SKIP() << mounted->problem().toStdString();
    EXPECT_EQ(connect(view(u"book.lmdb"_s)).scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 2);
    mounted.reset();

    ASSERT_TRUE(QFile::remove(media(u"book.lmdb-shm"_s)));
    ASSERT_TRUE(mount());
    try {
        connect(view(u"book.lmdb"_s));
        ADD_FAILURE() << "opened without its log";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::ReadOnly);
        EXPECT_TRUE(e.message().contains(u"書き込みの記録 (book.lmdb-wal) は、このフォルダに書き込めないため読めません"_s))
            << e.message().toStdString();
    }
}

// A guard left on the media: an ended program's of this machine keeps nobody out who only reads; another
// machine's is told with who has it and that it cannot be removed from here, never offered for removal.
TEST_F(ReadOnlyMedia, AGuardLeftThereIsReadPastOrToldWithWhatToDo) {
    const pid_t killed = fork();
    if (killed == 0) {
        db::Connection c = connect(book);
        c.execute(u"INSERT INTO T (N) VALUES (2)"_s);
        _exit(0);
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));
    if (!mount()) GTEST_SKIP() << mounted->problem().toStdString();
    EXPECT_FALSE(db::otherHolder(view(u"book.lmdb"_s)).has_value());
    {
        db::Connection c = connect(view(u"book.lmdb"_s));
        EXPECT_TRUE(c.isReadOnly());
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 2);
    }
    mounted.reset();

    QDir(book + u"-lock"_s).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(book + u"-lock"_s));
    writeFile(book + u"-lock/owner"_s, "machine=jimu-pc2\nuser=sato\nsince=2026-12-01T09:30:00\npid=4242\n"
                                      "machine-id=0123456789abcdef0123456789abcdef\nboot-id=x\nstart=1\n");
    ASSERT_TRUE(mount());
    const std::optional<db::BookHolder> holder = db::otherHolder(view(u"book.lmdb"_s));
    ASSERT_TRUE(holder.has_value());
    EXPECT_FALSE(holder->removableHere);
    const QString told = db::inUseMessage(view(u"book.lmdb"_s), *holder);
    EXPECT_TRUE(told.contains(u"jimu-pc2 の sato が使用中です"_s) && told.contains(u"ここから取り除くことはできません"_s) &&
                told.contains(u"jimu-pc2 でデータベースを閉じるか"_s))
        << told.toStdString();
    try {
        connect(view(u"book.lmdb"_s));
        ADD_FAILURE() << "opened beside another machine";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::InUse);
        EXPECT_EQ(e.message(), told);
    }
    EXPECT_FALSE(db::breakGuard(view(u"book.lmdb"_s), *holder));
}

}  // namespace
