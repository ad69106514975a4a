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
// The same, killed once `sent` of the job's log rows in book (a connection string) are recorded sent ("0"),
// looked at every couple of milliseconds: a kill falls at a point of the run counted in rows, whatever the
// machine's speed or load.
bool runChildUntilSent(const QString& program, const QStringList& args, const QString& book, int job, int sent,
                       QString* error);
// The same, but sent `signal` (SIGTERM: a logout) at that point instead of killed, and let end by itself:
// true when it ended with 128 + the signal's number, as the program ends at such a signal.
bool signalChildWhenSent(const QString& program, const QStringList& args, const QString& book, int job, int sent,
                         int signal, QString* error);

// STATUS by address number of the job's log rows in the book.
QMap<int, QString> logStatuses(const QString& book, int job);

// Where one kill fell: how long after its run started, how many rows that run itself recorded sent ("0")
// (at least `drawn`, the rows it was to be killed at; a few more when it went on between two looks) and how
// many it had to send (the rows an earlier run of the job left), of the job's rows.
struct KillPoint {
    int ms = 0;
    int sent = 0;
    int toSend = 0;
    int rows = 0;
    int drawn = 0;
};

struct CrashReport {
    QStringList problems;  // empty when every check held
    int kills = 0;         // kills that met a running job
    int rounds = 0;        // jobs run to their end
    std::vector<KillPoint> points;  // the kills that met a running job, in order

    // How many kills came after the killed run had sent at least `num`/`den` of the rows it had to.
    int reached(int num, int den) const {
        return static_cast<int>(std::count_if(points.begin(), points.end(), [&](const KillPoint& p) {
            return static_cast<qint64>(p.sent) * den >= static_cast<qint64>(p.toSend) * num;
        }));
    }
    // One line for a reader: how many kills came after the killed run had sent half, and four fifths, of what
    // it had to, and each kill's moment with the rows that run sent of those it had to send.
    QString spread() const {
        QString line = QStringLiteral("kills drawn over the rows each killed run had to send, each in its own of %1 "
                                      "parts; %2 with half the killed run's rows sent or more, %3 with four fifths "
                                      "or more; ms:rows the killed run sent/had to send at each:")
                           .arg(points.size())
                           .arg(reached(1, 2))
                           .arg(reached(4, 5));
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

// The rows a run is killed at, for kill number `kill` (from 0) of `kills`: the rows the run has to send, 1 to
// toSend, are cut into `kills` equal parts, each kill drawn within its own part (their order shuffled by the
// seed), so that a few kills reach every part of a run whatever the seed and the machine.
class KillDraws {
public:
    KillDraws(int kills, unsigned seed) : random_(seed), parts_(static_cast<size_t>(std::max(kills, 1))) {
        for (size_t i = 0; i < parts_.size(); ++i) parts_[i] = static_cast<int>(i);
        std::shuffle(parts_.begin(), parts_.end(), random_);
    }
    int draw(int kill, int toSend) {
        const qint64 n = static_cast<qint64>(parts_.size());
        const qint64 part = parts_[static_cast<size_t>(kill % n)];
        const qint64 rows = std::max(toSend, 1);
        const int from = static_cast<int>(std::min(rows * part / n + 1, rows));
        const int to = static_cast<int>(rows * (part + 1) / n);
        return std::uniform_int_distribution<int>(from, std::max(from, to))(random_);
    }

private:
    std::mt19937 random_;
    std::vector<int> parts_;
};

// kill -9 of runs at points drawn in rows sent (KillDraws): after each kill every row "0" was delivered, and
// the rows not "0" together at most once per kill of the job so far; a row once recorded sent is delivered
// no more, at a later kill or by the retry (its count stays what it was at the kill that found it "0"); a
// retry then runs the job to its end, every row "0" and delivered, and the rows delivered twice no more than
// the one in flight at each kill of the job. newJob(round) gives the job of a round (a pointer, its
// addresses apart from the earlier rounds'), whose runChildUntilSent(sent, error) runs it killed once `sent`
// of its rows are recorded sent and runChild(nullopt, error) runs it whole; delivered(job, afterKill,
// problems) waits for the deliveries to settle (afterKill is nullopt after the retry) and gives how often a
// row (address number) was delivered. Each run of a job after a kill is killed within the rows it has left;
// a run that ends before its kill ends its job, and the next job takes the kill. At the end the trials print
// where their kills fell (spread()).
template <class NewJob, class Delivered>
CrashReport crashTrials(int kills, unsigned seed, const CrashWords& words, NewJob newJob, Delivered delivered) {
    KillDraws draws(kills, seed);
    CrashReport report;
    for (int round = 0; report.kills < kills && round <= 10 * kills; ++round) {
        const auto run = newJob(round);
        const int rowCount = static_cast<int>(run->statuses().size());
        int roundKills = 0;
        int sentBefore = 0;       // rows "0" when the job's next run starts
        QMap<int, int> recorded;  // rows found "0" at a kill of the job, with their deliveries then
        const auto keptRecorded = [&](const auto& count, const QString& when) {
            for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
                if (const int n = count(it.key()); n != it.value())
                    report.problems << words.recordedAgain.arg(it.key()).arg(it.value()).arg(n).arg(when);
        };
        bool ended = false;
        while (!ended && report.kills < kills && sentBefore < rowCount) {
            const int toSend = rowCount - sentBefore;
            const int drawn = draws.draw(report.kills, toSend);
            QElapsedTimer took;
            took.start();
            QString error;
            ended = run->runChildUntilSent(sentBefore + drawn, &error);
            const int tookMs = static_cast<int>(took.elapsed());
            if (ended) break;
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
            report.points.push_back({tookMs, sentNow - sentBefore, toSend, rowCount, drawn});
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
