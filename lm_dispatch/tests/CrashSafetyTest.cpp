#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

#include <algorithm>

// kill -9 of a 1,000-address run at a few random moments, one in each third of a run, loses no recorded
// result, sends no row recorded sent again and nothing twice beyond the message in flight; a retry
// completes the job. (bench/ runs many more trials.)
TEST(CrashSafetyTest, AKilledRunLosesNoResultAndARetryCompletesIt) {
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    const CrashReport report = crashTrials(smtp, 1000, 3, 20261214u);
    EXPECT_EQ(report.kills, 3);
    // One kill at least falls in a run's second half, where most rows are recorded.
    EXPECT_TRUE(std::any_of(report.points.begin(), report.points.end(),
                            [&](const runtesting::KillPoint& p) { return p.ms > report.latestMs / 2; }))
        << report.spread().toStdString();
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.mid(0, 20).join(u'\n').toStdString();
}
