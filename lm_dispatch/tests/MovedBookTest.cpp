// A mail run killed, then its book's file moved to another folder by itself (the -wal and -shm beside it
// stay where they were, as a user moves "the book") and the job retried there: the file holds the results
// of all but about the last second before the kill, so only those rows are sent again.
#include "addressbook/basCommon.h"
#include "lm_dispatch/testing/ChildRun.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/ConnectionString.h"
#include "platform/mail/testing/MailPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

int messagesReceived(const mail::testing::MailPeer& smtp) {
    int n = 0;
    for (const QJsonObject& e : smtp.events()) n += e[u"event"_s].toString() == u"message"_s;
    return n;
}

}  // namespace

TEST(MovedBookTest, AKilledMailRunsFileAloneMovedAndRetriedSendsAgainOnlyItsLastSecond) {
    constexpr int kRows = 3000;
    constexpr int kKillAfterMs = 3000;
    constexpr qint64 kWindowBoundMs = 2000;  // folded every second, with room for a loaded machine
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp, {u"--limit"_s, u"1000000"_s}};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    MailRunJob job(kRows, smtp.port());

    // How many messages had arrived when: the rows sent again are matched to the moments they were sent.
    std::vector<std::pair<qint64, int>> arrivals;
    std::atomic<bool> running{true};
    QElapsedTimer clock;
    clock.start();
    std::thread sampler([&] {
        while (running) {
            arrivals.emplace_back(clock.elapsed(), messagesReceived(smtp));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QString error;
    const bool ended = job.runChild(kKillAfterMs, &error);
    running = false;
    sampler.join();
    arrivals.emplace_back(clock.elapsed(), messagesReceived(smtp));
    const int sentBeforeKill = arrivals.back().second;
    ASSERT_FALSE(ended) << "the run ended before its kill; nothing to measure";
    ASSERT_GT(sentBeforeKill, 0) << "killed before its first message: " << error.toStdString();
    ASSERT_LT(sentBeforeKill, kRows);
    const QString book = db::ConnectionString::parse(job.book()).dataSource();
    ASSERT_TRUE(QFile::exists(book + u"-wal"_s));

    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath(u"moved.lmdb"_s);
    ASSERT_TRUE(QFile::rename(book, moved));
    ASSERT_TRUE(runtesting::runChild(QStringLiteral(LM_MAILRUN_CHILD), {basCommon::MakeConnectString(moved), job.base(), QString::number(job.job())},
                                     std::nullopt, &error))
        << error.toStdString();

    const QMap<QString, int> received = receivedCounts(smtp);
    EXPECT_EQ(received.size(), kRows) << "an address got nothing";
    int again = 0;
    for (int times : received) {
        EXPECT_LE(times, 2);
        again += times > 1;
    }
    // The rows sent again are the last ones before the kill: from the last moment more than that many
    // were still to arrive.
    qint64 since = 0;
    for (const auto& [at, count] : arrivals)
        if (sentBeforeKill - count > again) since = at;
    const qint64 window = again > 0 ? arrivals.back().first - since : 0;
    std::printf("moved book: %d of %d rows sent before the kill, %d sent again on the retry: the last %lld ms\n",
                sentBeforeKill, kRows, again, static_cast<long long>(window));
    EXPECT_LE(window, kWindowBoundMs) << again << " rows sent again";
}
