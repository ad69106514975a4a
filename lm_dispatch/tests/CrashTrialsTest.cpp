#include "lm_dispatch/testing/ChildRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a job's runs do besides sending each row once and recording it.
enum class Fault {
    None,
    InFlight,        // a killed run had handed over its next row without recording it
    ResendRecorded,  // each run after a kill sends again a row an earlier run recorded sent
};

// A job in memory: a run sends its rows in order, recording each ("0") as it goes; a kill stops it once
// the rows it was to be killed at are recorded.
class FakeJob {
public:
    static constexpr int kRows = 1000;

    FakeJob(int firstNo, Fault fault) : fault_(fault) {
        for (int no = firstNo; no < firstNo + kRows; ++no) status_.insert(no, u"9"_s);
    }
    bool runChild(std::optional<int>, QString*) { return runUntil(std::nullopt); }
    bool runChildUntilSent(int sent, QString*) { return runUntil(sent); }
    QMap<int, QString> statuses() const { return status_; }
    int delivered(int row) const { return delivered_.value(row); }

private:
    bool runUntil(std::optional<int> killAtSent) {
        if (runs_++ > 0 && fault_ == Fault::ResendRecorded)
            for (auto it = status_.cbegin(); it != status_.cend(); ++it)
                if (it.value() == u"0"_s) {
                    ++delivered_[it.key()];
                    break;
                }
        int sent = static_cast<int>(std::count(status_.cbegin(), status_.cend(), u"0"_s));
        for (auto it = status_.begin(); it != status_.end(); ++it) {
            if (it.value() == u"0"_s) continue;
            if (killAtSent && sent >= *killAtSent) {
                if (fault_ == Fault::InFlight) ++delivered_[it.key()];
                return false;
            }
            ++delivered_[it.key()];
            it.value() = u"0"_s;
            ++sent;
        }
        return true;
    }

    Fault fault_;
    int runs_ = 0;
    QMap<int, QString> status_;
    QMap<int, int> delivered_;
};

runtesting::CrashReport trials(Fault fault, int kills, unsigned seed) {
    return runtesting::crashTrials(
        kills, seed,
        {u"after kill %1: row %2 is \"0\" but undelivered"_s, u"after kill %1: %2 for rows not \"0\""_s,
         u"row %1 never delivered"_s},
        [fault](int round) { return std::make_unique<FakeJob>(1 + round * FakeJob::kRows, fault); },
        [](const FakeJob& job, std::optional<int>, QStringList&) {
            return [&job](int row) { return job.delivered(row); };
        });
}

}  // namespace

// The trials pass a job whose runs send each row once, or once more for the row in flight at a kill; a run
// that sends again a row recorded sent before its kill fails them, however few rows were in flight.
TEST(CrashTrialsTest, ARowRecordedSentAndSentAgainFailsTheTrials) {
    const struct {
        Fault fault;
        bool holds;
    } cases[] = {{Fault::None, true}, {Fault::InFlight, true}, {Fault::ResendRecorded, false}};
    for (const auto& c : cases) {
        for (const unsigned seed : {1u, 20261214u}) {
            const runtesting::CrashReport report = trials(c.fault, 3, seed);
            EXPECT_EQ(report.kills, 3) << static_cast<int>(c.fault);
            EXPECT_EQ(report.problems.isEmpty(), c.holds)
                << static_cast<int>(c.fault) << " seed " << seed << ": " << report.problems.join(u'\n').toStdString();
            if (!c.holds) {
                EXPECT_TRUE(report.problems.join(u'\n').contains(u"recorded sent with 1 deliveries, had 2 after"_s))
                    << report.problems.join(u'\n').toStdString();
            }
        }
    }
}

// Each kill falls in its own part of the rows its run has to send, counted in rows: with K kills one reaches
// the first K-th and one the last, whatever the seed, and each kill point tells the rows the killed run sent
// itself, not those of the job's earlier runs.
TEST(CrashTrialsTest, EachKillFallsInItsOwnPartOfTheRowsAndCountsItsOwnRows) {
    for (const int kills : {3, 5}) {
        for (const unsigned seed : {1u, 2u, 3u, 20261214u, 20261215u}) {
            SCOPED_TRACE(testing::Message() << kills << " kills, seed " << seed);
            const runtesting::CrashReport report = trials(Fault::None, kills, seed);
            ASSERT_EQ(report.points.size(), static_cast<size_t>(kills));
            EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join(u'\n').toStdString();
            EXPECT_GE(report.reached(kills - 1, kills), 1) << report.spread().toStdString();
            EXPECT_TRUE(std::any_of(report.points.begin(), report.points.end(), [&](const runtesting::KillPoint& p) {
                return p.sent * kills <= p.toSend;
            })) << report.spread().toStdString();
            int sentBefore = 0;
            for (const runtesting::KillPoint& p : report.points) {
                EXPECT_EQ(p.rows, FakeJob::kRows);
                EXPECT_EQ(p.sent, p.drawn) << report.spread().toStdString();
                EXPECT_GE(p.sent, 1) << report.spread().toStdString();
                EXPECT_LT(p.sent, p.toSend) << report.spread().toStdString();
                // A job's later run has only what its earlier runs left.
                if (p.toSend < p.rows) {
                    EXPECT_EQ(p.toSend, p.rows - sentBefore) << report.spread().toStdString();
                }
                sentBefore = p.toSend < p.rows ? sentBefore + p.sent : p.sent;
            }
        }
    }
}
