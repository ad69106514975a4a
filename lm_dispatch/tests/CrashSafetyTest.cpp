#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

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
