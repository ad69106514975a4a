#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/Connection.h"
#include "platform/mail/testing/MailPeer.h"

#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Every row's result is a commit of its own. The book's write-ahead log must be copied back into the
// book as the run goes: a read left open anywhere (the run, the merge) would keep it growing by about
// 4 KB a row for the whole job. (bench/lm_bench_mail_send shows it for 100,000 rows.)
TEST(MailRunWalTest, TheBooksWriteAheadLogStaysBoundedThroughALongRun) {
    constexpr int kRows = 3000;
    constexpr qint64 kBound = 6'000'000;  // unbounded it passes 12 MB here
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp, {u"--limit"_s, u"1000000"_s}};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    MailRunJob job(kRows, smtp.port());
    db::Connection book(job.book());
    db::Connection base(job.base());
    const QString wal = book.dataSource() + u"-wal"_s;

    qint64 peak = 0;
    int last = 0;
    MailRun::Callbacks watch;
    watch.progress = [&](int counted, int, const QString&) {
        peak = std::max(peak, QFileInfo(wal).size());
        last = counted;
    };
    watch.message = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    MailRun run(book, base, job.job(), std::move(watch));
    run.load();
    run.run();

    EXPECT_EQ(last, kRows);
    const QMap<int, QString> statuses = job.statuses();
    EXPECT_EQ(statuses.size(), kRows);
    EXPECT_EQ(statuses.keys(u"0"_s).size(), kRows);
    EXPECT_LT(peak, kBound) << "peak " << peak << " bytes";
}
