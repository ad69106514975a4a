#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

// What the kill trials of the runs share: a run in a process of its own, and the job's rows afterwards.
namespace runtesting {

// Runs program with args (offscreen, timers unscaled to 0, its errors passed through). With killAfterMs it
// is killed (SIGKILL) that long after it started, unless it ended first; true when it ran to its end with
// exit code 0. error says what happened otherwise.
bool runChild(const QString& program, const QStringList& args, std::optional<int> killAfterMs, QString* error);

// STATUS by address number of the job's log rows in the book.
QMap<int, QString> logStatuses(const QString& book, int job);

// Where one kill fell: how long after its run started, how many rows that run itself recorded sent ("0")
// and how many it had to send (the rows an earlier run of the job left), of the job's rows.
struct KillPoint {
    int ms = 0;
    int sent = 0;
    int toSend = 0;
    int rows = 0;
};

struct CrashReport {
    QStringList problems;  // empty when every check held
    int kills = 0;         // kills that met a running job
    int rounds = 0;        // jobs run to their end
    int fullRunMs = 0;     // the first job's whole run, unkilled
    // The kill window as it ended: latestMs is the shortest whole run seen.
    int earliestMs = 0, latestMs = 0;
    std::vector<KillPoint> points;  // the kills that met a running job, in order

    // One line for a reader: the whole runs, the window, how many kills fell past the half of the shortest
    // whole run and how many after the killed run had sent half of what it had to (a first run is often
    // slower: the rows tell), and each kill's moment with the rows that run sent of those it had to send.
    QString spread() const {
        const int half = latestMs / 2;
        const auto late = std::count_if(points.begin(), points.end(), [&](const KillPoint& p) { return p.ms > half; });
        const auto midway =
            std::count_if(points.begin(), points.end(), [](const KillPoint& p) { return 2 * p.sent >= p.toSend; });
        QString line = QStringLiteral("a whole run %1 ms first, %2 ms the shortest; kills drawn from %3 ms to it; "
                                      "%4 of %5 kills past its half (%6 ms), %7 with half the killed run's rows sent "
                                      "or more; ms:rows the killed run sent/had to send at each:")
                           .arg(fullRunMs)
                           .arg(latestMs)
                           .arg(earliestMs)
                           .arg(late)
                           .arg(points.size())
                           .arg(half)
                           .arg(midway);
        for (const KillPoint& p : points) line += QStringLiteral(" %1:%2/%3").arg(p.ms).arg(p.sent).arg(p.toSend);
        if (!points.empty()) line += QStringLiteral(" (of %1 rows a job)").arg(points.front().rows);
        return line;
    }
};

// How a kind of run words the problems: zeroUndelivered takes the kill and the row, overDelivered the
// kill and the count, neverDelivered the row.
struct CrashWords {
    QString zeroUndelivered;
    QString overDelivered;
    QString neverDelivered;
    // After the retry: the count of deliveries beyond one a row, and the job's kills.
    QString deliveredAgain = QStringLiteral("%1 rows delivered again after %2 kills");
    // A row recorded sent at a kill, its deliveries then, its deliveries later and when.
    QString recordedAgain = QStringLiteral("row %1, recorded sent with %2 deliveries, had %3 %4");
};

// The moment of kill number `kill` (from 0) of `kills`: the window from earliestMs to latestMs is cut into
// `kills` equal parts, each kill drawn within its own part (their order shuffled by the seed), so that a
// few kills reach every part of a run whatever the seed, on a machine of any speed.
class KillDraws {
public:
    KillDraws(int kills, unsigned seed) : random_(seed), parts_(static_cast<size_t>(std::max(kills, 1))) {
        for (size_t i = 0; i < parts_.size(); ++i) parts_[i] = static_cast<int>(i);
        std::shuffle(parts_.begin(), parts_.end(), random_);
    }
    int draw(int kill, int earliestMs, int latestMs) {
        const int n = static_cast<int>(parts_.size());
        const int part = parts_[static_cast<size_t>(kill % n)];
        const qint64 width = std::max(latestMs - earliestMs, 0);
        const int from = earliestMs + static_cast<int>(width * part / n);
        const int to = earliestMs + static_cast<int>(width * (part + 1) / n);
        return std::uniform_int_distribution<int>(from, std::max(from, to))(random_);
    }

private:
    std::mt19937 random_;
    std::vector<int> parts_;
};

// kill -9 of runs at moments drawn from earliestMs to the end of a whole run (KillDraws): after each kill
// every row "0" was delivered, and the rows not "0" together at most once per kill of the job so far; a
// row once recorded sent is delivered no more, at a later kill or by the retry (its count stays what it was
// at the kill that found it "0"); a retry then runs the job to its end, every row "0" and delivered, and
// the rows delivered twice no more than the one in flight at each kill of the job. newJob(round) gives the
// job of a round (a pointer, its addresses apart from the earlier rounds'); delivered(job, afterKill,
// problems) waits for the deliveries to settle (afterKill is nullopt after the retry) and gives how often a
// row (address number) was delivered.
// The first job runs whole, unkilled: its time is the window's end, so the kills reach every part of a run
// on a machine of any speed or load. A later job's first run that ends before its kill (a whole run too)
// narrows it; the runs of a job after its first kill have less to do and never do. earliestMs (what a run
// needs before its first row) comes down to half the window's end where it would pass it. At the end the
// trials print where their kills fell (spread()).
template <class NewJob, class Delivered>
CrashReport crashTrials(int kills, unsigned seed, int earliestMs, const CrashWords& words, NewJob newJob,
                        Delivered delivered) {
    KillDraws draws(kills, seed);
    CrashReport report;
    report.earliestMs = earliestMs;
    const auto endWindowAt = [&](int wholeRunMs) {
        report.latestMs = std::max(wholeRunMs, 1);
        report.earliestMs = std::min(report.earliestMs, report.latestMs / 2);
    };
    for (int round = 0; report.kills < kills && round <= 10 * kills; ++round) {
        const auto run = newJob(round);
        int roundKills = 0;
        int sentBefore = 0;       // rows "0" when the job's next run starts
        QMap<int, int> recorded;  // rows found "0" at a kill of the job, with their deliveries then
        const auto keptRecorded = [&](const auto& count, const QString& when) {
            for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
                if (const int n = count(it.key()); n != it.value())
                    report.problems << words.recordedAgain.arg(it.key()).arg(it.value()).arg(n).arg(when);
        };
        bool ended = false;
        for (bool firstRun = true; !ended && report.kills < kills; firstRun = false) {
            const bool measuring = round == 0;
            std::optional<int> killAt;
            if (!measuring) killAt = draws.draw(report.kills, report.earliestMs, report.latestMs);
            QElapsedTimer took;
            took.start();
            QString error;
            ended = run->runChild(killAt, &error);
            const int tookMs = static_cast<int>(took.elapsed());
            if (measuring) {
                if (!ended) {
                    report.problems << QStringLiteral("the first job's whole run did not end: ") + error;
                    return report;
                }
                report.fullRunMs = tookMs;
                endWindowAt(tookMs);
                break;
            }
            if (ended) {
                if (firstRun) endWindowAt(std::min(tookMs, report.latestMs));
                break;
            }
            ++roundKills;
            ++report.kills;
            const auto count = delivered(*run, std::optional<int>(report.kills), report.problems);
            keptRecorded(count, QStringLiteral("after kill %1").arg(report.kills));
            int unrecorded = 0;
            int sentNow = 0;
            const QMap<int, QString> rows = run->statuses();
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                const int n = count(it.key());
                if (it.value() != QStringLiteral("0")) {
                    unrecorded += n;
                    continue;
                }
                ++sentNow;
                if (n == 0) report.problems << words.zeroUndelivered.arg(report.kills).arg(it.key());
                if (!recorded.contains(it.key())) recorded.insert(it.key(), n);
            }
            report.points.push_back({*killAt, sentNow - sentBefore, static_cast<int>(rows.size()) - sentBefore,
                                     static_cast<int>(rows.size())});
            sentBefore = sentNow;
            if (unrecorded > roundKills) report.problems << words.overDelivered.arg(report.kills).arg(unrecorded);
        }
        QString error;
        if (!ended && !run->runChild(std::nullopt, &error))
            report.problems << QStringLiteral("the retry did not end: ") + error;
        ++report.rounds;
        const auto count = delivered(*run, std::optional<int>(), report.problems);
        keptRecorded(count, QStringLiteral("after the retry"));
        const QMap<int, QString> rows = run->statuses();
        int again = 0;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it.value() != QStringLiteral("0"))
                report.problems << QStringLiteral("row %1 ends \"%2\"").arg(it.key()).arg(it.value());
            const int n = count(it.key());
            if (n == 0) report.problems << words.neverDelivered.arg(it.key());
            again += std::max(0, n - 1);
        }
        if (again > roundKills) report.problems << words.deliveredAgain.arg(again).arg(roundKills);
    }
    std::printf("crash trials: %s\n", qPrintable(report.spread()));
    std::fflush(stdout);
    return report;
}

}  // namespace runtesting
