// A run goes on to the next address only once the last result it recorded would survive a power cut:
// after each recorded row, what the disk holds of the book (the writes the engine synced, through a file
// layer that keeps the rest in memory) has that row.
#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "lm_dispatch/testing/PrintRunJob.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/testing/PowerCutVfs.h"
#include "platform/mail/testing/MailPeer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 12;

// Checks, whenever told a number of recorded rows, that a power cut now would keep exactly them.
class PowerCutWatch {
public:
    PowerCutWatch(const dbtesting::PowerCutVfs& disk, const QString& book, int job) : disk_(disk), book_(book), job_(job) {}
    void expectKept(int recorded) {
        disk_.copyAfterPowerCut(book_, cut_);
        const QMap<int, QString> kept = runtesting::logStatuses(db::makeConnectionString(cut_, u"pw"_s), job_);
        EXPECT_EQ(kept.keys(u"0"_s).size(), recorded) << "after a power cut with " << recorded << " rows recorded";
        ++checks_;
    }
    int checks() const { return checks_; }

private:
    const dbtesting::PowerCutVfs& disk_;
    QString book_;
    int job_;
    QTemporaryDir dir_;
    QString cut_ = dir_.filePath(u"cut.lmdb"_s);
    int checks_ = 0;
};

}  // namespace

TEST(RunPowerCutTest, EveryResultOfAMailRunSurvivesAPowerCut) {
    dbtesting::PowerCutVfs disk;
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
    ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
    MailRunJob job(kRows, smtp.port());
    {
        db::Connection book(job.book());
        db::Connection base(job.base());
        PowerCutWatch watch(disk, book.dataSource(), job.job());
        MailRun::Callbacks callbacks;
        // A row's turn comes once the row before it is recorded.
        callbacks.progress = [&](int counted, int, const QString&) { watch.expectKept(counted - 1); };
        callbacks.message = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        MailRun run(book, base, job.job(), std::move(callbacks));
        run.load();
        run.run();
        watch.expectKept(kRows);
        EXPECT_EQ(watch.checks(), kRows + 1);
    }
    EXPECT_EQ(job.statuses().keys(u"0"_s).size(), kRows);
}

TEST(RunPowerCutTest, EveryResultOfAPrintRunSurvivesAPowerCut) {
    dbtesting::PowerCutVfs disk;
    PrintRunJob job(kRows);
    {
        db::Connection book(job.book());
        PowerCutWatch watch(disk, book.dataSource(), job.job());
        PrintRun::Callbacks callbacks;
        callbacks.printed = [&](int counted) { watch.expectKept(counted); };
        callbacks.message = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        PrintRun run(book, job.job(), std::move(callbacks));
        run.printWith([](const print::PageSource&, const QString&, QString*) { return true; });
        run.load();
        run.run();
        EXPECT_EQ(watch.checks(), kRows);
    }
    EXPECT_EQ(job.statuses().keys(u"0"_s).size(), kRows);
}
