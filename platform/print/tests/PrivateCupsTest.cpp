#include "platform/print/CupsQueue.h"
#include "platform/print/tests/CupsFixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

using PrivateCupsTest = print::testing::CupsFixture;

// The crash trials count a row printed by its job in the server's list: every job must be in it, past the
// 500 that cupsd gives in one answer too, each with its title and in the order it came.
TEST_F(PrivateCupsTest, ListsEveryJobPastFiveHundred) {
    ASSERT_TRUE(cups->addRawQueue(u"raw"_s)) << cups->lastOutput().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"page.txt"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("page\n");
    f.close();
    constexpr int kJobs = 520;
    for (int n = 1; n <= kJobs; ++n) {
        QString error;
        ASSERT_GT(print::cups::submit(u"raw"_s, file, u"job %1"_s.arg(n), {}, &error), 0) << error.toStdString();
    }
    ASSERT_TRUE(cups->waitForIdle(u"raw"_s));
    const auto jobs = cups->jobs(u"raw"_s);
    ASSERT_EQ(jobs.size(), kJobs);
    for (int n = 1; n <= kJobs; ++n) {
        EXPECT_EQ(jobs[n - 1].title, u"job %1"_s.arg(n));
        EXPECT_TRUE(jobs[n - 1].completed) << n;
    }
}

}  // namespace
