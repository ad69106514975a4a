// What the start costs after a crash: a program killed with its book open left the -wal of its last commits
// beside it, and the next start settles it (db::foldLeftLog: the engine's integrity check of the book read
// through the log, then the fold). Beside it, the engine alone: the book opened and closed by raw SQLite,
// which replays and folds the same log; and the check as it was made before, read-write. Each round makes
// the left log afresh and gives each side its own copy of the same book and log; the sides' order alternates.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchBook.h"
#include "bench/Median.h"
#include "bench/TimeLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/LeftLog.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultAddresses = 1000000;
constexpr int kDefaultRounds = 5;
constexpr int kLeftCommits = 200;  // the killed program's last commits, one address changed each

// A program that changed addresses and was killed: its commits are in the -wal beside the book only.
bool leaveLog(const QString& book) {
    const pid_t child = fork();
    if (child == 0) {
        db::Connection c(db::makeConnectionString(book, {}));
        for (int n = 1; n <= kLeftCommits; ++n)
            c.execute(u"UPDATE ADDRESS SET NAME = ? WHERE ADDRESS_NO = ?"_s, {u"変更 %1"_s.arg(n), n * 97});
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           QFile::exists(book + u"-wal"_s);
}

bool copyWithLog(const QString& book, const QString& to) {
    for (const QString& suffix : {QString(), u"-wal"_s}) {
        QFile::remove(to + suffix);
        if (!QFile::copy(book + suffix, to + suffix)) return false;
    }
    QFile::remove(to + u"-shm"_s);
    return true;
}

// The engine alone: opened, read once (which replays the log), closed (which folds it and removes it).
void engineAlone(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// The earlier check: the integrity check through the log on a read-write connection.
void readWriteCheck(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(raw, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_left_log", 1800);
    QCoreApplication app(argc, argv);
    const int addresses = argc > 1 ? std::atoi(argv[1]) : kDefaultAddresses;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
    QTemporaryDir dir;
    const QString book = benchbook::makeBook(dir, addresses);
    std::printf("%d addresses, a book of %.0f MiB, %d commits left in its log\n", addresses,
                double(QFile(book).size()) / (1 << 20), kLeftCommits);
    const QString ours = dir.filePath(u"ours.lmdb"_s);
    const QString alone = dir.filePath(u"alone.lmdb"_s);
    const QString before = dir.filePath(u"before.lmdb"_s);
    std::vector<double> settle, engine, check;
    for (int round = 0; round < rounds; ++round) {
        if (!leaveLog(book) || !copyWithLog(book, ours) || !copyWithLog(book, alone) || !copyWithLog(book, before)) {
            std::fprintf(stderr, "no left log could be made\n");
            return 1;
        }
        engineAlone(book);  // the book itself folded for the next round
        bool folded = true;
        const std::function<void()> sides[] = {
            [&] { settle.push_back(benchbook::timed([&] { folded = db::foldLeftLog(ours).outcome == db::LeftLog::Outcome::Folded; })); },
            [&] { engine.push_back(benchbook::timed([&] { engineAlone(alone); })); },
            [&] { check.push_back(benchbook::timed([&] { readWriteCheck(before); })); },
        };
        for (int s = 0; s < 3; ++s) sides[(s + round) % 3]();
        if (!folded) {
            std::fprintf(stderr, "round %d: the left log was not folded\n", round + 1);
            return 1;
        }
        std::printf("round %d: settled %.2f s, engine alone %.2f s, the read-write check alone %.2f s\n", round + 1,
                    settle.back(), engine.back(), check.back());
    }
    const double s = benchstats::median(settle);
    const double e = benchstats::median(engine);
    std::printf("median: settled %.2f s, engine alone %.2f s (%.1fx), the read-write check alone %.2f s\n", s, e,
                e > 0 ? s / e : 0.0, benchstats::median(check));
    return 0;
}
