// The write-ahead log a killed program left beside a database: folded into the file whatever state a crash
// left (the book ends as the engine alone makes it), set aside (the file untouched, the log kept under
// another name) only where the log breaks a file that is sound alone, left alone while a program has it open.
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/LeftLog.h"
#include "platform/db/tests/TempDatabase.h"
#include "platform/files/testing/ReadOnlyMount.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Work = std::function<void(const QString& path)>;

db::Connection connect(const QString& path) { return db::Connection(db::makeConnectionString(path, u"pw"_s)); }
void addRow(db::Connection& c, int no) {
    c.execute(u"INSERT INTO ROWLOG (NO, PAD) VALUES (?, ?)"_s, {no, QString(120, QChar(u'あ' + no % 50))});
}
void addRow(const QString& path, int no) {
    db::Connection c = connect(path);
    addRow(c, no);
}

// A book with its rows 1..rows, closed (folded whole).
void makeBook(const QString& path, int rows) {
    db::catalog::createDatabase(db::makeConnectionString(path, u"pw"_s));
    db::Connection c = connect(path);
    c.execute(u"CREATE TABLE ROWLOG (NO LONG NOT NULL, PAD TEXT(200), PRIMARY KEY (NO))"_s);
    c.execute(u"CREATE TABLE NOTE (NO LONG NOT NULL, TXT TEXT(50), PRIMARY KEY (NO))"_s);
    db::Transaction t(c);
    for (int no = 1; no <= rows; ++no) addRow(c, no);
    t.commit();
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

// What the engine alone reads from a database (and the log beside it, if any): every row of both tables
// and its integrity check, from a raw connection on a copy.
QString engineView(const QString& path, bool withLog) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.lmdb"_s);
    if (!QFile::copy(path, copy)) return u"no file"_s;
    if (withLog && QFile::exists(path + u"-wal"_s) && !QFile::copy(path + u"-wal"_s, copy + u"-wal"_s))
        return u"no log"_s;
    sqlite3* raw = nullptr;
    QString view;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        for (const char* sql : {"PRAGMA integrity_check", "SELECT NO, PAD FROM ROWLOG ORDER BY NO",
                                "SELECT NO, TXT FROM NOTE ORDER BY NO"}) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) != SQLITE_OK) {
                view += QString::fromUtf8(sqlite3_errmsg(raw)) + u'\n';
                continue;
            }
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(s); ++i)
                    view += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))) + u'|';
            if (rc != SQLITE_DONE) view += QString::fromUtf8(sqlite3_errmsg(raw));
            view += u'\n';
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(raw);
    return view;
}

int rowsIn(const QString& path) {
    try {
        return connect(path).scalar(u"SELECT COUNT(*) FROM ROWLOG"_s).toInt();
    } catch (const db::Error&) {
        return -1;
    }
}

// What a fold stopped partway leaves (a kill, a power cut, a full disk): some of the pages it copies are in
// the file, the rest not, and the log still whole beside it. Each page's last committed image, as a fold
// copies it, for a random choice of pages.
void tearFold(const QString& path, quint32 seed) {
    const QByteArray log = bytesOf(path + u"-wal"_s);
    ASSERT_GE(log.size(), 32);
    const quint32 pageSize = qFromBigEndian<quint32>(log.constData() + 8);
    const qsizetype frameSize = 24 + pageSize;
    std::map<quint32, qsizetype> lastImage;  // page -> offset of its last committed image
    std::map<quint32, qsizetype> pending;
    for (qsizetype at = 32; at + frameSize <= log.size(); at += frameSize) {
        if (std::memcmp(log.constData() + at + 8, log.constData() + 16, 8) != 0) break;  // an older generation
        pending[qFromBigEndian<quint32>(log.constData() + at)] = at + 24;
        if (qFromBigEndian<quint32>(log.constData() + at + 4) != 0) {
            for (const auto& [page, image] : pending) lastImage[page] = image;
            pending.clear();
        }
    }
    ASSERT_GT(lastImage.size(), 4u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QRandomGenerator pick(seed);
    for (const auto& [page, image] : lastImage) {
        if (pick.bounded(2) == 0) continue;
        ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
        ASSERT_EQ(file.write(log.constData() + image, pageSize), qint64(pageSize));
    }
}

void copyOver(const QString& from, const QString& to, const QStringList& flags = {}) {
    // As a user puts a file back: written over the old one in place, as cp does.
    ASSERT_EQ(QProcess::execute(u"cp"_s, flags + QStringList{from, to}), 0);
}

// Rows 11..600 in transactions of ten, killed before its fold thread could fold them.
void killedMidImport(const QString& path) {
    db::Connection c = connect(path);
    for (int no = 11; no <= 600; no += 10) {
        db::Transaction t(c);
        for (int n = no; n < no + 10; ++n) addRow(c, n);
        t.commit();
    }
    _exit(0);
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

// Another book, of another table, beside the book's folder.
QString otherBook(QTemporaryDir& dir) {
    const QString other = dir.filePath(u"other.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(other, u"pw"_s));
    db::Connection c = connect(other);
    c.execute(u"CREATE TABLE ADDRESS (ID LONG NOT NULL, NAME TEXT(50), PRIMARY KEY (ID))"_s);
    db::Transaction t(c);
    for (int id = 1; id <= 300; ++id) c.execute(u"INSERT INTO ADDRESS (ID, NAME) VALUES (?, '山田 太郎')"_s, {id});
    t.commit();
    return other;
}

// That book's log, as a killed program left it, put beside the book.
void otherBooksLog(QTemporaryDir& dir, const QString& book) {
    const QString other = otherBook(dir);
    killedAfter(other, [](const QString& p) {
        db::Connection c = connect(p);
        c.execute(u"UPDATE ADDRESS SET NAME = '山田 花子' WHERE ID = 150"_s);
        _exit(0);
    });
    // Its index too, as a killed program leaves it: a reader on a read-only mount needs one.
    ASSERT_TRUE(QFile::copy(other + u"-wal"_s, book + u"-wal"_s));
    ASSERT_TRUE(QFile::copy(other + u"-shm"_s, book + u"-shm"_s));
}

}  // namespace

// Whatever state a crash leaves the book and its own log in, it ends with every committed row: what the
// engine alone makes of the same file and log.
TEST(LeftLog, EveryStateACrashLeavesEndsAsTheEngineAloneEndsIt) {
    struct Case {
        const char* what;
        Work crash;
        std::function<void(QTemporaryDir& dir, QString& book)> after;  // what happened to the files since
        int rows;
    };
    const auto nothing = [](QTemporaryDir&, QString&) {};
    const auto torn = [](quint32 seed) { return [seed](QTemporaryDir&, QString& book) { tearFold(book, seed); }; };
    std::vector<Case> cases = {
        {"killed before its first fold", killedMidImport, nothing, 600},
        {"killed after a fold, in the log started over", foldMidway, nothing, 14},
        {"touched since", killedMidImport,
         [](QTemporaryDir&, QString& book) { ASSERT_EQ(QProcess::execute(u"touch"_s, {book}), 0); }, 600},
        {"copied away and back unchanged, times kept",
         [](const QString& p) { killedMidImport(p); },
         [](QTemporaryDir& dir, QString& book) {
             const QString away = dir.filePath(u"away.lmdb"_s);
             copyOver(book, away, {u"-p"_s});
             ASSERT_TRUE(QFile::remove(book));
             copyOver(away, book);  // a new file, a new inode, a new time
         },
         600},
        {"its folder renamed", killedMidImport,
         [](QTemporaryDir& dir, QString& book) {
             ASSERT_TRUE(QDir(dir.path()).rename(u"books"_s, u"renamed"_s));
             book = dir.filePath(u"renamed/book.lmdb"_s);
         },
         600},
        {"a program that keeps no record of the file (another SQLite program)",
         [](const QString& p) {
             sqlite3* raw = nullptr;
             sqlite3_open_v2(QFile::encodeName(p).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
             sqlite3_exec(raw, "INSERT INTO ROWLOG (NO) VALUES (11); INSERT INTO ROWLOG (NO) VALUES (12)", nullptr,
                          nullptr, nullptr);
             _exit(0);
         },
         nothing, 12},
    };
    // A fold stopped partway, anywhere: in the first fold of an import, and in a later one.
    for (quint32 seed = 1; seed <= 6; ++seed) {
        cases.push_back({"a first fold stopped partway", killedMidImport, torn(seed), 600});
        cases.push_back({"a later fold stopped partway", foldMidway, torn(seed), 14});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"books"_s));
        QString book = dir.filePath(u"books/book.lmdb"_s);
        makeBook(book, 10);
        killedAfter(book, c.crash);
        c.after(dir, book);
        const QString engineAlone = engineView(book, true);

        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Folded);
        EXPECT_EQ(engineView(book, false), engineAlone) << "the file alone differs from what the engine makes";
        EXPECT_EQ(rowsIn(book), c.rows);
        EXPECT_EQ(QDir(QFileInfo(book).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{u"book.lmdb"_s})
            << "log, index and guard gone";
        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Nothing) << "no log left: nothing to do";
    }
}

// Real kills drawn across a writer's folds (its fold thread copies the log into the file beside its commits):
// whatever instant the kill falls on, the book ends as the engine alone ends it, with every commit made.
TEST(LeftLog, KillsAtAnyInstantOfTheFoldsEndAsTheEngineAloneEndsThem) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString book = dir.filePath(u"book.lmdb"_s);
        makeBook(book, 10);
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            db::Connection c = connect(book);
            for (int no = 11;; no += 50) {
                db::Transaction t(c);
                for (int n = no; n < no + 50; ++n) addRow(c, n);
                t.commit();
                const int committed = no + 49;
                if (write(progress[1], &committed, sizeof committed) != sizeof committed) _exit(1);
            }
        }
        close(progress[1]);
        // Killed after a number of commits that spreads the kills over the first folds and later ones.
        int committed = 0;
        for (int commits = 0; commits < 3 + round * 7; ++commits)
            ASSERT_EQ(read(progress[0], &committed, sizeof committed), qint64(sizeof committed));
        usleep(useconds_t(round * 37000 % 200000));
        ::kill(writer, SIGKILL);
        int last = committed;
        while (read(progress[0], &committed, sizeof committed) == sizeof committed) last = committed;
        close(progress[0]);
        ASSERT_EQ(waitpid(writer, nullptr, 0), writer);
        if (!QFile::exists(book + u"-wal"_s)) continue;  // nothing left to fold
        const QString engineAlone = engineView(book, true);

        EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Folded);
        EXPECT_EQ(engineView(book, false), engineAlone);
        EXPECT_GE(rowsIn(book), last) << "a commit reported made was lost";
    }
}

// The start's own fold killed at any instant (its check, its copy into the file, its close): the next start
// ends the book as the engine alone ends it. The kills are spread over the time a whole start takes here.
TEST(LeftLog, TheStartsOwnFoldKilledAtAnyInstantEndsAsTheEngineAloneEndsIt) {
    QTemporaryDir dir;
    const QString left = dir.filePath(u"left.lmdb"_s);
    makeBook(left, 10);
    killedAfter(left, [](const QString& p) {
        db::Connection c = connect(p);
        db::Transaction t(c);
        for (int n = 11; n <= 20000; ++n) addRow(c, n);
        t.commit();
        _exit(0);
    });
    const QString engineAlone = engineView(left, true);
    const QString book = dir.filePath(u"book.lmdb"_s);
    const auto putBack = [&] {
        for (const QString& suffix : {u""_s, u"-wal"_s}) {
            QFile::remove(book + suffix);
            ASSERT_TRUE(QFile::copy(left + suffix, book + suffix));
        }
        QFile::remove(book + u"-shm"_s);
    };
    // A start left to its end, timed.
    putBack();
    QElapsedTimer took;
    took.start();
    const pid_t whole = fork();
    if (whole == 0) {
        db::foldLeftLog(book);
        _exit(0);
    }
    ASSERT_EQ(waitpid(whole, nullptr, 0), whole);
    const qint64 startNs = took.nsecsElapsed();
    ASSERT_FALSE(QFile::exists(book + u"-wal"_s));

    constexpr int kKills = 10;
    int folded = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        putBack();
        const pid_t start = fork();
        if (start == 0) {
            db::foldLeftLog(book);
            _exit(0);
        }
        usleep(useconds_t(startNs * kill / kKills / 1000));
        ::kill(start, SIGKILL);
        ASSERT_EQ(waitpid(start, nullptr, 0), start);
        folded += QFile::exists(book + u"-wal"_s) ? 0 : 1;

        const db::LeftLog::Outcome next = db::foldLeftLog(book).outcome;
        EXPECT_TRUE(next == db::LeftLog::Outcome::Folded || next == db::LeftLog::Outcome::Nothing);
        EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
        EXPECT_EQ(engineView(book, false), engineAlone);
        EXPECT_EQ(rowsIn(book), 20000);
    }
    std::printf("starts killed over its %lld ms: %d of %d had folded the log already\n",
                static_cast<long long>(startNs / 1000000), folded, kKills);
}

// Where the log breaks the file it lies beside while the file alone is sound (another book copied over it,
// another book's log put beside it), nothing is applied: the file stays byte for byte, the log is kept
// under a name that says it did not match. The book is judged where its file really is.
TEST(LeftLog, ALogThatBreaksASoundFileIsSetAside) {
    struct Case {
        const char* what;
        std::function<void(QTemporaryDir& dir, const QString& book)> arrange;
        bool throughLink = false;
    };
    const Case cases[] = {
        {"another book copied over it",
         [](QTemporaryDir& dir, const QString& book) {
             killedAfter(book, killedMidImport);
             copyOver(otherBook(dir), book);
         }},
        {"another book's log put beside it", otherBooksLog},
        {"another book's log beside it, the book opened through a link", otherBooksLog, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString book = dir.filePath(u"book.lmdb"_s);
        makeBook(book, 10);
        c.arrange(dir, book);
        const QByteArray file = bytesOf(book);
        const QByteArray log = bytesOf(book + u"-wal"_s);
        QString opened = book;
        if (c.throughLink) {
            opened = dir.filePath(u"link.lmdb"_s);
            ASSERT_TRUE(QFile::link(book, opened));
        }

        const db::LeftLog left = db::foldLeftLog(opened);
        EXPECT_EQ(left.outcome, db::LeftLog::Outcome::SetAside);
        EXPECT_EQ(bytesOf(book), file) << "the file was changed";
        EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
        EXPECT_TRUE(left.setAsideAs.startsWith(book + u"-wal.unmatched-"_s)) << left.setAsideAs.toStdString();
        EXPECT_EQ(bytesOf(left.setAsideAs), log) << "the log was not kept whole";
        EXPECT_EQ(db::setAsideLogs(opened), QStringList{left.setAsideAs});
        EXPECT_EQ(db::foldLeftLog(opened).outcome, db::LeftLog::Outcome::Nothing);
        EXPECT_EQ(connect(opened).scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    }
}

// A book that cannot be written (a read-only mount) with a foreign log beside it: nothing is changed, and
// the caller is told so, to say it.
TEST(LeftLog, AForeignLogBesideABookThatCannotBeWrittenIsTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"rw"_s) && QDir(dir.path()).mkdir(u"ro"_s));
    const QString book = dir.filePath(u"rw/book.lmdb"_s);
    makeBook(book, 10);
    otherBooksLog(dir, book);
    const QString rw = dir.filePath(u"rw"_s);
    const QString ro = dir.filePath(u"ro"_s);
    // A read-only view of the folder: a bind mount for root (who writes any folder), the folder's own
    // permission for anyone else.
    std::optional<files::testing::ReadOnlyMount> mount;
    if (geteuid() == 0) {
        mount.emplace(rw, ro);
        if (!mount->problem().isEmpty()) GTEST_SKIP() << mount->problem().toStdString();
    } else {
        ASSERT_EQ(chmod(QFile::encodeName(rw).constData(), 0500), 0);
        ASSERT_TRUE(QDir(ro).removeRecursively());
        ASSERT_TRUE(QFile::link(rw, ro));
    }
    const QString seen = ro + u"/book.lmdb"_s;
    const QByteArray file = bytesOf(book);
    const QByteArray log = bytesOf(book + u"-wal"_s);
    EXPECT_EQ(db::foldLeftLog(seen).outcome, db::LeftLog::Outcome::Foreign);
    EXPECT_EQ(bytesOf(book), file);
    EXPECT_EQ(bytesOf(book + u"-wal"_s), log);
    if (!mount) chmod(QFile::encodeName(rw).constData(), 0700);
}

// What an earlier version kept beside a book is neither followed nor waited on: a link there leaves what it
// names as it was, a FIFO there holds nothing up.
TEST(LeftLog, WhatAnEarlierVersionKeptBesideTheBookIsNeitherFollowedNorWaitedOn) {
    QTemporaryDir dir;
    const QString book = dir.filePath(u"book.lmdb"_s);
    const QString victim = dir.filePath(u"victim.lmdb"_s);
    makeBook(book, 10);
    makeBook(victim, 3);
    const QByteArray victimBytes = bytesOf(victim);
    killedAfter(book, killedMidImport);
    ASSERT_TRUE(QFile::link(victim, book + u"-logmark"_s));
    EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Folded);
    EXPECT_EQ(bytesOf(victim), victimBytes);
    EXPECT_EQ(rowsIn(book), 600);

    killedAfter(book, [](const QString& p) {
        db::Connection c = connect(p);
        addRow(c, 1000);
        _exit(0);
    });
    ASSERT_EQ(mkfifo(QFile::encodeName(book + u"-logmark"_s).constData(), 0600), 0);
    EXPECT_EQ(db::foldLeftLog(book).outcome, db::LeftLog::Outcome::Folded);
    EXPECT_EQ(rowsIn(book), 601);
    { db::Connection c = connect(book); }
    EXPECT_FALSE(QFileInfo::exists(book + u"-logmark"_s));
}

// Another program has the book open, or a connection here: its log is its own to fold; nothing is read,
// moved or written.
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"book.lmdb"_s});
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
