// What the start costs after a crash: a program killed with its book open left the -wal of its last commits
// beside it, and the next start settles it (db::foldLeftLog: the engine's integrity check of the book read
// through the log, then the fold). Beside it, the engine alone doing the same work: raw SQLite opens the
// book with the same log, folds it and reads the whole book with the same check; and the check as it was made
// before, read-write, alone. Every round a killed writer leaves a log of that round's own values; each side
// works on its own copy of the same book and log, the sides' order rotates, and afterwards the file of each
// folded copy, read alone, must hold every commit of the round.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchBook.h"
#include "bench/Median.h"
#include "bench/RawSqlite.h"
#include "bench/TimeLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/LeftLog.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultAddresses = 1000000;
constexpr int kDefaultRounds = 5;
constexpr int kLeftCommits = 200;  // the killed program's last commits, one address changed each

// The round's n-th commit: an address spread over the whole book (so the log holds pages from all of it),
// another one each round, and a value of that round's own.
int addressOf(int round, int n, int addresses) { return 1 + ((n - 1) * (addresses / kLeftCommits) + round) % addresses; }
QString valueOf(int round, int n) { return u"第%1回の変更 %2"_s.arg(round).arg(n); }

// A program that changed addresses while its list was open, killed (SIGKILL) once its last commit was made:
// nothing it would have done at its end happened. The list's read holds the program's fold back (it still
// needs the book as it was), so every commit of the round is in the -wal beside the book only, however long
// the commits took; without it, the fold a second into them left a varying few in the log.
bool leaveLog(const QString& book, int round, int addresses) {
    int done[2];
    if (pipe(done) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        ::close(done[0]);
        try {
            const QString connection = db::makeConnectionString(book, {});
            db::Connection c(connection);
            db::Connection list(connection, db::Access::ReadOnly);
            const db::Recordset shown = list.query(u"SELECT ADDRESS_NO FROM ADDRESS"_s);
            for (int n = 1; n <= kLeftCommits; ++n)
                c.execute(u"UPDATE ADDRESS SET NAME = ? WHERE ADDRESS_NO = ?"_s,
                          {valueOf(round, n), addressOf(round, n, addresses)});
            const char made = 1;
            if (write(done[1], &made, 1) != 1) _exit(1);
            for (;;) pause();  // the connection open, until killed
        } catch (...) {
            _exit(1);
        }
    }
    ::close(done[1]);
    char made = 0;
    const bool committed = read(done[0], &made, 1) == 1;
    ::close(done[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return committed && WIFSIGNALED(status) && QFile::exists(book + u"-wal"_s);
}

bool copyWithLog(const QString& book, const QString& to) {
    for (const QString& suffix : {QString(), u"-wal"_s}) {
        QFile::remove(to + suffix);
        if (!QFile::copy(book + suffix, to + suffix)) return false;
    }
    QFile::remove(to + u"-shm"_s);
    return true;
}

// A read-only connection; the file alone (immutable: the engine then never looks beside it, nor at its log)
// or the file read with its log.
rawsqlite::DbHandle openReadOnly(const QString& path, bool fileAlone) {
    const QByteArray name =
        fileAlone ? QUrl::fromLocalFile(path).toEncoded() + "?immutable=1" : QFile::encodeName(path);
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    rawsqlite::DbHandle db(opened);
    if (rc != SQLITE_OK) rawsqlite::engineFail(db.get(), "open");
    return db;
}

// How many of the round's commits the file holds by itself, the log beside it not read.
int commitsInFile(const QString& path, int round, int addresses) {
    const rawsqlite::DbHandle db = openReadOnly(path, true);
    const rawsqlite::Stmt name = rawsqlite::prepare(db.get(), u"SELECT NAME FROM ADDRESS WHERE ADDRESS_NO = ?"_s);
    int found = 0;
    for (int n = 1; n <= kLeftCommits; ++n) {
        sqlite3_bind_int(name.get(), 1, addressOf(round, n, addresses));
        if (sqlite3_step(name.get()) == SQLITE_ROW &&
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(name.get(), 0))) == valueOf(round, n))
            ++found;
        sqlite3_reset(name.get());
    }
    return found;
}

// The engine alone doing what the start does: the book opened with its log (which replays it), the log folded
// into the file and removed at the close; then the whole book read by the start's check, read-only as the
// start reads it (a read-write connection's check takes about twice as long).
void engineAlone(const QString& path) {
    {
        const rawsqlite::DbHandle db = rawsqlite::open(path);
        if (sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
            rawsqlite::engineFail(db.get(), "fold");
    }
    const rawsqlite::DbHandle db = openReadOnly(path, false);
    const rawsqlite::Stmt check = rawsqlite::prepare(db.get(), u"PRAGMA integrity_check"_s);
    if (sqlite3_step(check.get()) != SQLITE_ROW ||
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
        throw std::runtime_error("the engine alone: the integrity check failed");
}

// The earlier check: the integrity check through the log on a read-write connection.
void readWriteCheck(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(raw, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

struct Round {
    double logMiB = 0;
    int onlyInLog = 0;  // commits the file alone lacks
    double settle = 0;
    double engine = 0;
    double check = 0;
};

[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// One round: a left log of the round's own, an identical copy of book and log for each side, the sides in
// the round's order, and then every commit of the round in each folded file.
Round runRound(const QString& book, const QTemporaryDir& dir, int round, int addresses) {
    const QString ours = dir.filePath(u"ours.lmdb"_s);
    const QString alone = dir.filePath(u"alone.lmdb"_s);
    const QString before = dir.filePath(u"before.lmdb"_s);
    if (!leaveLog(book, round, addresses) || !copyWithLog(book, ours) || !copyWithLog(book, alone) ||
        !copyWithLog(book, before))
        fail("no left log could be made");
    Round r;
    r.logMiB = double(QFile(book + u"-wal"_s).size()) / (1 << 20);
    r.onlyInLog = kLeftCommits - commitsInFile(book, round, addresses);
    if (r.onlyInLog == 0) fail("the file already holds every commit: no log to fold");
    db::LeftLog::Outcome outcome = db::LeftLog::Outcome::Nothing;
    const std::function<void()> sides[] = {
        [&] { r.settle = benchbook::timed([&] { outcome = db::foldLeftLog(ours).outcome; }); },
        [&] { r.engine = benchbook::timed([&] { engineAlone(alone); }); },
        [&] { r.check = benchbook::timed([&] { readWriteCheck(before); }); },
    };
    for (int s = 0; s < 3; ++s) sides[(s + round) % 3]();
    if (outcome != db::LeftLog::Outcome::Folded) fail("the start did not fold the left log");
    if (commitsInFile(ours, round, addresses) != kLeftCommits) fail("commits lost: the file the start folded lacks some");
    if (commitsInFile(alone, round, addresses) != kLeftCommits) fail("commits lost: the file the engine folded lacks some");
    // The engine's read-only reader leaves an empty log beside the file; the start leaves none.
    if (QFile::exists(ours + u"-wal"_s) || QFile(alone + u"-wal"_s).size() > 0) fail("a log was left beside a folded book");
    // The start's book, checked, is the next round's.
    QFile::remove(book + u"-wal"_s);
    QFile::remove(book + u"-shm"_s);
    if (!QFile::remove(book) || !QFile::rename(ours, book)) fail("the book could not be put back");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_left_log", 1800);
    QCoreApplication app(argc, argv);
    const int addresses = argc > 1 ? std::atoi(argv[1]) : kDefaultAddresses;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
    if (addresses < kLeftCommits || rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_left_log [addresses, at least %d] [rounds]\n", kLeftCommits);
        return 2;
    }
    QTemporaryDir dir;
    const QString book = benchbook::makeBook(dir, addresses);
    std::printf("%d addresses, a book of %.0f MiB; each round a writer killed after %d commits of its own\n", addresses,
                double(QFile(book).size()) / (1 << 20), kLeftCommits);
    std::vector<double> settle, engine, check, ratios;
    for (int round = 1; round <= rounds; ++round) {
        Round r;
        try {
            r = runRound(book, dir, round, addresses);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "round %d: %s\n", round, e.what());
            return 1;
        }
        settle.push_back(r.settle);
        engine.push_back(r.engine);
        check.push_back(r.check);
        ratios.push_back(r.settle / r.engine);
        std::printf("round %d: a log of %.2f MiB, %d of the %d commits in it only; settled %.2f s, engine alone %.2f s "
                    "(%.2fx), the read-write check alone %.2f s\n",
                    round, r.logMiB, r.onlyInLog, kLeftCommits, r.settle, r.engine, ratios.back(), r.check);
        std::fflush(stdout);
    }
    std::printf("median: settled %.2f s, engine alone %.2f s, ratio %.2fx; the read-write check alone %.2f s\n",
                benchstats::median(settle), benchstats::median(engine), benchstats::median(ratios),
                benchstats::median(check));
    return 0;
}
