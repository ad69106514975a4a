#include "lm_dispatch/testing/PrintRunJob.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PrivateCups.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// kill -9 of a 300-row print run at a few random moments: no row is recorded printed without its job
// completed at the printer, nothing is printed twice beyond the job in flight, and a retry completes the
// job. (bench/ runs many more trials.)
TEST(PrintCrashSafetyTest, AKilledRunRecordsNoRowItDidNotPrintAndARetryCompletesIt) {
    if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    print::testing::PrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.startError().toStdString();
    const QString queue = u"lumaro_raw"_s;
    ASSERT_TRUE(cups.addRawQueue(queue)) << cups.lastOutput().toStdString();
    QString error;
    ASSERT_TRUE(print::setDefaultPrinter(queue, &error)) << error.toStdString();
    const PrintCrashReport report = printCrashTrials(cups, queue, 300, 3, 20261215u);
    EXPECT_EQ(report.kills, 3);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.mid(0, 20).join(u'\n').toStdString();
}
