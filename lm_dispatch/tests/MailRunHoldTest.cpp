#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/tests/MailRunFixture.h"
#include "platform/files/testing/SmallDisk.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

// Runs that are held up: a book another program keeps locked, a server that stops answering.
class MailRunHoldTest : public MailRunFixture {
public:
    // The program folder outlives a test: no kept result of another one.
    void SetUp() override {
        QFile::remove(pendingresults::PendingResultsPath());
        MailRunFixture::SetUp();
    }
    void TearDown() override {
        QFile::remove(pendingresults::PendingResultsPath());
        MailRunFixture::TearDown();
    }
    // Another program takes the book's write lock (an open write transaction on a connection of its own).
    void lockBook() {
        locker = db::Connection(book);
        locker.beginTrans();
        locker.execute(u"UPDATE SEQNO SET SENDBOX = SENDBOX"_s);
    }
    void unlockBook() {
        if (locker.isOpen() && locker.transactionLevel() > 0) locker.rollbackTrans();
    }
    int receivedCount(const QString& recipient) { return static_cast<int>(received().count(recipient)); }
    // Does action once when holds() becomes true, looked at by the event loop the run itself serves
    // (a test waiting in a loop of its own would hold the run up).
    void once(std::function<bool()> holds, std::function<void()> action) {
        auto* t = new QTimer(&watchers);
        QObject::connect(t, &QTimer::timeout, [t, holds, action] {
            if (!holds()) return;
            t->stop();
            action();
        });
        t->start(20);
    }
    // A job of one address, prepared and not run.
    int preparedJob() {
        addAddress(1, u"a"_s, u"b"_s, u"a1@example.jp"_s, false);
        content(u"x"_s, QVariant());
        letPreparationRun();
        sendingwindows::setRunner([](const QString&, int) {});
        EXPECT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
        sendingwindows::setRunner({});
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    bool connected() {
        for (const QJsonObject& e : smtp.events())
            if (e[u"event"_s].toString() == u"connect"_s) return true;
        return false;
    }

    db::Connection locker;
    QObject watchers;
};

// Locked longer than any statement waits: each message the server took is recorded once, the window says
// why it waits, and a retry sends nothing again.
TEST_F(MailRunHoldTest, ABookLockedDuringTheRunLosesNoResult) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    bool sawWaiting = false;
    QTimer watch;
    const int job = runJob([&](frmExecutingMail* w) {
        lockBook();
        QTimer::singleShot(20000, [this] { unlockBook(); });
        QObject::connect(&watch, &QTimer::timeout, [&, w] {
            sawWaiting = sawWaiting || w->messageLabel->text().contains(u"書き込めるまで待っています"_s);
        });
        watch.start(100);
    });
    watch.stop();
    EXPECT_TRUE(sawWaiting);
    for (int no = 1; no <= 3; ++no) {
        EXPECT_EQ(status(job, no), u"0/0"_s) << no;
        EXPECT_EQ(receivedCount(u"a%1@example.jp"_s.arg(no)), 1) << no;
    }
    EXPECT_EQ(errCount(job), 0);
    EXPECT_TRUE(messages.shown().isEmpty());
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_EQ(received().size(), 3);
}

// Stopped while the book stays locked: the result the server gave waits in the program folder and goes
// into the book before the retry, which sends only what never left.
TEST_F(MailRunHoldTest, AResultThatCannotBeWrittenIsKeptAndWrittenBeforeTheRetry) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = runJob([&](frmExecutingMail* w) {
        lockBook();
        once([w] { return w->messageLabel->text().contains(u"待っています"_s); }, [w] { w->stopButton->click(); });
    });
    unlockBook();
    EXPECT_EQ(messages.texts(), QStringList{u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます"
                                            u"（書き込むまで、この宛先には再送しません）"_s});
    EXPECT_EQ(received(), QStringList{u"a1@example.jp"_s});
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_TRUE(QFile::exists(pendingresults::PendingResultsPath()));

    // The library connects anew for the retry: the kept result goes in first.
    Connect().CloseDb();
    Connect k;
    k.SetConnectionString(book);
    ASSERT_TRUE(k.OpenDb());
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_FALSE(QFile::exists(pendingresults::PendingResultsPath()));
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_EQ(received(), (QStringList{u"a1@example.jp"_s, u"a2@example.jp"_s, u"a3@example.jp"_s}));
}

// A result the book does not take (a failing write) while the program folder's disk is full: it cannot be
// kept either, and the run says so, naming the file and why, and stops before the next address, as it does
// when nothing can be written. What the file kept for another book stays as it was.
TEST_F(MailRunHoldTest, AResultThatCannotBeKeptOnAFullDiskIsSaidSoAndTheRunStops) {
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const auto home = programFolderAt(disk.path());
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    ASSERT_TRUE(pendingresults::Keep(dir.filePath(u"other.lmdb"_s), 4, 1, u"0"_s, u"0"_s));
    QFile kept(pendingresults::PendingResultsPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();
    c.execute(u"CREATE TRIGGER failing_disk BEFORE UPDATE OF STATUS ON SENDLOG "
              u"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    ASSERT_TRUE(disk.fill(0));
    const int job = runJob();
    c.execute(u"DROP TRIGGER failing_disk"_s);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'\n').toStdString();
    const QString told = messages.texts().first();
    EXPECT_TRUE(told.startsWith(u"送信結果を書き込めず、保存もできなかったため、送信を中止しました"_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(pendingresults::PendingResultsPath() + u"（ディスクの空きが足りません）"_s)) << told.toStdString();
    EXPECT_EQ(received(), QStringList{u"a1@example.jp"_s});
    EXPECT_EQ(status(job, 2), u"9/"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

// Kept results belong to their book: another book's are left for it.
TEST_F(MailRunHoldTest, KeptResultsGoOnlyIntoTheirOwnBook) {
    const int job = preparedJob();
    ASSERT_TRUE(pendingresults::Keep(dir.filePath(u"other.lmdb"_s), job, 1, u"0"_s, u"0"_s));
    ASSERT_TRUE(pendingresults::Keep(c.dataSource(), job, 1, u"1"_s, u"12019"_s));
    EXPECT_EQ(pendingresults::Apply(c), 1);
    EXPECT_EQ(status(job, 1), u"1/12019"_s);
    EXPECT_EQ(pendingresults::Apply(c), 0);
    QFile f(pendingresults::PendingResultsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("other.lmdb"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// Kept results that cannot be read (a folder in the file's place): nothing can be told of what went out, so
// the retry sends nothing and says which file and why, leaving it as it is.
TEST_F(MailRunHoldTest, KeptResultsThatCannotBeReadStopTheRunBeforeAnythingIsSent) {
    const int job = preparedJob();
    // A program folder of the test's own: no other run ever meets the folder.
    const auto home = programFolderAt(dir.filePath(u"home"_s));
    const QString kept = pendingresults::PendingResultsPath();
    ASSERT_TRUE(QDir().mkdir(kept));
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_EQ(messages.texts(),
              QStringList{u"保存してある送信結果を読めないため、送信を中止しました\n"_s + kept + u"（通常のファイルではありません）"_s});
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_TRUE(QFileInfo(kept).isDir());
}

// A server that stops answering: the window goes on painting, and a stop ends the run at once, the row
// left to the next retry and no other row tried.
TEST_F(MailRunHoldTest, AStalledServerLeavesTheWindowLiveAndStopEndsItAtOnce) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, u"hang-data@example.jp"_s, false);
    addAddress(2, u"a"_s, u"b"_s, u"a2@example.jp"_s, false);
    int ticks = 0;
    qint64 stopToEnd = -1;
    QElapsedTimer clock;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<frmExecutingMail*>(d);
        ASSERT_NE(w, nullptr);
        // Once the server has gone quiet on the message: two seconds of ticks, then stop.
        once([&] { return connected(); }, [&] {
            QTimer::singleShot(300, [&] { tick.start(50); });
            QTimer::singleShot(2300, [&, w] {
                tick.stop();
                clock.start();
                w->stopButton->click();
            });
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
        stopToEnd = clock.isValid() ? clock.elapsed() : -1;
    });
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    EXPECT_GE(ticks, 20);  // about 40 while the message hung; none when the window waits blocked
    EXPECT_GE(stopToEnd, 0);
    EXPECT_LT(stopToEnd, 3000);  // far below the reply time-out of 10 s
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_EQ(status(job, 2), u"9/"_s);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
}

// 中止 just as the server answers the message: what the server took is recorded sent, nothing else is tried.
TEST_F(MailRunHoldTest, AStopAsTheServerAcceptsRecordsTheRowSent) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, u"late-eod@example.jp"_s, false);
    addAddress(2, u"a"_s, u"b"_s, u"a2@example.jp"_s, false);
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<frmExecutingMail*>(d);
        ASSERT_NE(w, nullptr);
        // The server has the message and has begun its 250; the stop cuts the rest of the answer off.
        once([&] { return receivedCount(u"late-eod@example.jp"_s) == 1; },
             [w] { QTimer::singleShot(300, w, [w] { w->stopButton->click(); }); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
    });
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_EQ(status(job, 2), u"9/"_s);
    EXPECT_EQ(receivedCount(u"a2@example.jp"_s), 0);
    EXPECT_TRUE(messages.shown().isEmpty());
}
