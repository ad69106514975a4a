#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <random>

// What the kill trials of the runs share: a run in a process of its own, and the job's rows afterwards.
namespace runtesting {

// Runs program with args (offscreen, timers unscaled to 0, its errors passed through). With killAfterMs it
// is killed (SIGKILL) that long after it started, unless it ended first; true when it ran to its end with
// exit code 0. error says what happened otherwise.
bool runChild(const QString& program, const QStringList& args, std::optional<int> killAfterMs, QString* error);

// STATUS by address number of the job's log rows in the book.
QMap<int, QString> logStatuses(const QString& book, int job);

struct CrashReport {
    QStringList problems;  // empty when every check held
    int kills = 0;         // kills that met a running job
    int rounds = 0;        // jobs run to their end
};

// How a kind of run words the problems: zeroUndelivered takes the kill and the row, overDelivered the
// kill and the count, neverDelivered the row.
struct CrashWords {
    QString zeroUndelivered;
    QString overDelivered;
    QString neverDelivered;
    // After the retry: the count of deliveries beyond one a row, and the job's kills.
    QString deliveredAgain = QStringLiteral("%1 rows delivered again after %2 kills");
};

// kill -9 of runs at moments drawn from [earliestMs, latestMs]: after each kill every row "0" was
// delivered, and the rows not "0" together at most once per kill of the job so far; a retry then runs the
// job to its end, every row "0" and delivered, and no row delivered twice beyond the one in flight at each
// kill of the job. newJob(round) gives the job of a round (a pointer, its addresses
// apart from the earlier rounds'); delivered(job, afterKill, problems) waits for the deliveries to settle
// (afterKill is nullopt after the retry) and gives how often a row (address number) was delivered.
// A run may end before its kill (a fast machine): then a new job, up to a bound, and later moments are
// drawn from within the time that run took, so a machine quicker than the window was made for still kills
// runs while they work.
template <class NewJob, class Delivered>
CrashReport crashTrials(int kills, unsigned seed, int earliestMs, int latestMs, const CrashWords& words,
                        NewJob newJob, Delivered delivered) {
    std::mt19937 random(seed);
    int earliest = earliestMs, latest = latestMs;
    CrashReport report;
    for (int round = 0; report.kills < kills && round < 10 * kills; ++round) {
        const auto run = newJob(round);
        int roundKills = 0;
        bool ended = false;
        while (!ended && report.kills < kills) {
            QElapsedTimer took;
            took.start();
            ended = run->runChild(std::uniform_int_distribution<int>(earliest, latest)(random));
            if (ended) {
                latest = std::clamp(static_cast<int>(took.elapsed()), 1, latest);
                earliest = std::min(earliest, latest / 2);
                break;
            }
            ++roundKills;
            ++report.kills;
            const auto count = delivered(*run, std::optional<int>(report.kills), report.problems);
            int unrecorded = 0;
            const QMap<int, QString> rows = run->statuses();
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                const int n = count(it.key());
                if (it.value() == QStringLiteral("0") && n == 0)
                    report.problems << words.zeroUndelivered.arg(report.kills).arg(it.key());
                if (it.value() != QStringLiteral("0")) unrecorded += n;
            }
            if (unrecorded > roundKills) report.problems << words.overDelivered.arg(report.kills).arg(unrecorded);
        }
        QString error;
        if (!ended && !run->runChild(std::nullopt, &error))
            report.problems << QStringLiteral("the retry did not end: ") + error;
        ++report.rounds;
        const auto count = delivered(*run, std::optional<int>(), report.problems);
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
    return report;
}

}  // namespace runtesting
