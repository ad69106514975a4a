// How long folding a big commit's log into the book holds the committing thread's event loop (a window's):
// a writer commits N rows in one transaction (a merge's worth of log) while another connection reads an
// older state, the event loop runs with a 0-ms timer whose longest gap is the longest stall, and the reader
// lets go only once the fold thread's first fold after the commit has come and gone (held back by it, so
// that the fold's retry copies the log); beside it the same commit without the reader. Rounds alternate.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "bench/TimeLimit.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultRows = 1000000;
constexpr int kDefaultRounds = 5;
constexpr int kWatchMs = 4000;  // the idle fold (0.5 s), its retry (1 s after) and the retry's copy fall in it
constexpr int kIdleWatchMs = 1000;
// The reader holds on this long after the commit: past the fold thread's first fold (at once for a commit of
// more than 1,000 pages, else half a second after it), before its retry (a second after that fold).
constexpr double kHoldSeconds = 0.8;
constexpr double kGoalMs = 50;  // no stall longer, with or without the reader

struct Turn {
    double idleGapMs =
        0;  // the loop's longest stall before the commit, a few pages to fold: the machine's own
    double commitSeconds = 0;
    double longestGapMs = 0;
    double landedSeconds = -1;  // after the commit, when the file reached its full size; -1: not in the watch
    qint64 logBytes = 0;
    bool foldWhileHeld = false;  // with a reader: the fold thread woke to fold while the reader held on
};

// How many times the book's fold thread has been switched in (its voluntary and other switches); -1 while
// there is none. It wakes for each fold it tries.
qint64 foldThreadWakes() {
    for (const QString& task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_s + task + u"/comm"_s);
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "lm_db fold") continue;
        QFile status(u"/proc/self/task/"_s + task + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly)) return -1;
        qint64 switches = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:")) switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        return switches;
    }
    return -1;
}

// Runs the event loop as a window's for ms with a 0-ms timer; each gap between its calls is a time the loop
// was held. tick(seconds since the start) runs at each call. The longest gap, in ms.
double longestStall(int ms, const std::function<void(double)>& tick) {
    double longest = 0;
    QElapsedTimer since;
    since.start();
    QElapsedTimer gap;
    gap.start();
    QTimer spin;
    QObject::connect(&spin, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        tick(static_cast<double>(since.nsecsElapsed()) / 1e9);
    });
    spin.start(0);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

// One turn on a fresh book: the big commit, then the event loop watched.
std::optional<Turn> turn(const QString& path, int rows, bool reader) {
    db::catalog::createDatabase(db::makeConnectionString(path, {}));
    db::Connection writer(db::makeConnectionString(path, {}));
    writer.execute(
        u"CREATE TABLE BIG (NO LONG NOT NULL, NAME TEXT(40), ADDRESS1 TEXT(100), MAIL1 TEXT(100), "
        u"PRIMARY KEY (NO))"_s);
    writer.execute(u"INSERT INTO BIG (NO) VALUES (0)"_s);
    Turn t;
    t.idleGapMs = longestStall(kIdleWatchMs, [](double) {});

    std::optional<db::Connection> other;
    std::optional<db::Recordset> held;
    if (reader) {  // reads the book as it stands before the commit, until the commit is over
        other.emplace(db::makeConnectionString(path, {}));
        held.emplace(other->query(u"SELECT NO FROM BIG"_s));
    }
    const qint64 wakesBefore = foldThreadWakes();  // the thread sleeps until the commit calls on it
    QElapsedTimer clock;
    clock.start();
    writer.execute(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        u"INSERT INTO BIG (NO, NAME, ADDRESS1, MAIL1) SELECT i, '山田 太郎' || i, "
        u"'東京都千代田区丸の内一丁目' || i || '番地 ダイレクトメールビル' || (i % 50) || '階', "
        u"'taro.yamada' || i || '@example.co.jp' FROM n"_s,
        {rows});
    t.commitSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 full = writer.scalar(u"PRAGMA page_count"_s).toLongLong() *
                        writer.scalar(u"PRAGMA page_size"_s).toLongLong();
    t.logBytes = QFileInfo(path + u"-wal"_s).size();

    // The reader lets go from inside the watched loop, once the first fold has met it: the fold thread has
    // woken since the commit began (it wakes only to fold, from the commit's call on).
    t.longestGapMs = longestStall(kWatchMs, [&](double sinceCommit) {
        if (held && sinceCommit >= kHoldSeconds) {
            const qint64 wakes = foldThreadWakes();
            t.foldWhileHeld = wakesBefore >= 0 && wakes > wakesBefore;
            held.reset();
            other.reset();
        }
        if (t.landedSeconds < 0 && QFileInfo(path).size() >= full) t.landedSeconds = sinceCommit;
    });
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : kDefaultRows;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
    benchlimit::start("lm_bench_fold_stall", 120 + rounds * (20 + rows / 10000));
    QCoreApplication app(argc, argv);
    if (rows < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_fold_stall [rows] [rounds]\n");
        return 2;
    }
    std::printf("a commit of %d rows, the event loop watched %d ms after it (a reader held %.1f s past the commit); "
                "%d rounds, taking turns\n",
                rows, kWatchMs, kHoldSeconds, rounds);
    std::vector<double> gaps[2];
    std::vector<double> idle;
    bool landed = true, heldAcross = true;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool reader = (side + round) % 2 == 0;
            QTemporaryDir dir;
            std::optional<Turn> t;
            try {
                t = turn(dir.filePath(u"book.lmdb"_s), rows, reader);
            } catch (const db::Error& e) {
                std::printf("round %d failed: %s\n", round + 1, qPrintable(e.message()));
                return 1;
            }
            std::printf(
                "round %d, %-14s before: %5.1f ms; commit %.2f s, log %.0f MB, longest stall %7.1f ms, file "
                "whole after %s\n",
                round + 1, reader ? "with a reader" : "no reader", t->idleGapMs, t->commitSeconds,
                static_cast<double>(t->logBytes) / 1e6, t->longestGapMs,
                t->landedSeconds < 0 ? "(not within the watch)"
                                     : qPrintable(QString::number(t->landedSeconds, 'f', 2) + u" s"_s));
            std::fflush(stdout);
            if (reader && !t->foldWhileHeld) {
                std::printf("round %d: THE FOLD THREAD DID NOT FOLD while the reader held on (%.1f s): not measured\n",
                            round + 1, kHoldSeconds);
                heldAcross = false;
            }
            gaps[reader ? 1 : 0].push_back(t->longestGapMs);
            idle.push_back(t->idleGapMs);
            landed = landed && t->landedSeconds >= 0;
        }
    }
    const double worst = std::max(*std::max_element(gaps[0].begin(), gaps[0].end()),
                                  *std::max_element(gaps[1].begin(), gaps[1].end()));
    std::printf(
        "longest stall, median / worst: with a reader %.1f / %.1f ms, without %.1f / %.1f ms, ratio of the "
        "medians %.2f\n",
        median(gaps[1]), *std::max_element(gaps[1].begin(), gaps[1].end()), median(gaps[0]),
        *std::max_element(gaps[0].begin(), gaps[0].end()), median(gaps[1]) / median(gaps[0]));
    std::printf(
        "the loop's longest stall in the second before each commit (a few pages to fold), median / worst: "
        "%.1f / %.1f ms\n",
        median(idle), *std::max_element(idle.begin(), idle.end()));
    std::printf("goal: no stall over %.0f ms in any round: %s\n", kGoalMs,
                worst <= kGoalMs ? "goal met" : "GOAL MISSED");
    if (!heldAcross) return 1;
    if (!landed) {
        std::printf("THE FOLD DID NOT LAND within %d ms in some round\n", kWatchMs);
        return 1;
    }
    return worst <= kGoalMs ? 0 : 3;
}
