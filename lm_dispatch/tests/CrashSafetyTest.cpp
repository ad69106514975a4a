#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/ConnectionString.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <csignal>

// kill -9 of a 1,000-address run at a few random points, one in each fifth of the rows a run has to send
// (counted in rows, so on a loaded machine too), loses no recorded result, sends no row recorded sent again
// and nothing twice beyond the message in flight; a retry completes the job. (bench/ runs many more trials.)
TEST(CrashSafetyTest, AKilledRunLosesNoResultAndARetryCompletesIt) {
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    const CrashReport report = crashTrials(smtp, 1000, 5, 20261214u);
    EXPECT_EQ(report.kills, 5);
    // One kill falls in the last fifth of its run's rows, however fast or loaded the machine.
    EXPECT_GE(report.reached(4, 5), 1) << report.spread().toStdString();
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.mid(0, 20).join(u'\n').toStdString();
}

// A logout or shutdown (SIGTERM) in the middle of a run: the run stops as 中止 stops it, the message in flight
// recorded, and the program ends with the book closed; every row recorded sent has its message, and the retry
// sends the rest, nobody twice.
TEST(CrashSafetyTest, ASignalStopsTheRunWithEveryResultRecorded) {
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    MailRunJob job(300, smtp.port());
    QString error;
    ASSERT_TRUE(job.signalChildWhenSent(20, SIGTERM, &error)) << error.toStdString();
    const QString file = db::ConnectionString::parse(job.book()).dataSource();
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-lock"))) << "its guard left";
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal"))) << "its log left";
    QMap<QString, int> received = receivedCounts(smtp);
    QMap<int, QString> statuses = job.statuses();
    int sent = 0;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        const int arrived = received.value(MailRunJob::addressOf(it.key()));
        EXPECT_EQ(arrived, it.value() == QStringLiteral("0") ? 1 : 0) << "address " << it.key();
        sent += it.value() == QStringLiteral("0");
    }
    EXPECT_LT(sent, 300) << "the run went on to its end";
    ASSERT_TRUE(job.runChild(std::nullopt, &error)) << error.toStdString();
    received = receivedCounts(smtp);
    for (int no = 1; no <= 300; ++no) EXPECT_EQ(received.value(MailRunJob::addressOf(no)), 1) << "address " << no;
}
