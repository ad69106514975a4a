#include "lm_dispatch/JobClaim.h"
#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/tests/MailRunFixture.h"

#include <QElapsedTimer>

#include <thread>

// The run itself, without its window, on connections of its own (the library's are closed): what it
// shows and asks goes through its callbacks only, each row's progress included.
class MailRunHeadlessTest : public MailRunFixture {
public:
    struct Seen {
        QStringList progress;  // "counted/total name"
        QStringList status;
        QStringList messages;
        QList<MailRun::Login> asked;
        int served = 0;
    };
    // Prepared by the library, which is then closed.
    int prepareJob() {
        sendingwindows::setRunner([](const QString&, int) {});
        EXPECT_TRUE(Connect().OpenDb());
        EXPECT_TRUE(mailJob(0, 0));
        Connect().CloseDb();
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    MailRun::Callbacks recording(Seen& seen) {
        MailRun::Callbacks r;
        r.progress = [&seen](int counted, int total, const QString& name) {
            seen.progress << u"%1/%2 %3"_s.arg(counted).arg(total).arg(name);
        };
        r.status = [&seen](const QString& text) { seen.status << text; };
        r.message = [&seen](const QString& text) { seen.messages << text; };
        r.serve = [&seen](int) { ++seen.served; };
        return r;
    }
    QString toName(int address) {
        return c.scalar(u"SELECT TO_NAME FROM SENDLOG WHERE ADDRESS_NO = ?"_s, {address}).toString();
    }
};

// The text and HTML of every row are merged through the book connection the run was given: while it
// sends, the book is open no more often than before it started.
TEST_F(MailRunHeadlessTest, TheRunMergesOnTheConnectionItWasGiven) {
    content(u"Dear {{姓}}"_s, u"<p>Dear {{姓}}</p>"_s);
    for (int no = 1; no <= 3; ++no) addAddress(no, u"Yamada%1"_s.arg(no), u"Taro"_s, u"t%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    // Every connection to the book closed and the test's own opened again: SQLite keeps a closed
    // connection's descriptor while the file has others open.
    c.close();
    c = db::Connection(book);
    BookOpenings opened = bookOpenings();
    opened.start();
    Seen seen;
    MailRun::Callbacks callbacks = recording(seen);
    callbacks.progress = [&](int, int, const QString&) { opened.step(); };
    MailRun run(c, base, job, std::move(callbacks));
    run.load();
    run.run();
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join(u'/').toStdString();
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"0/0"_s);
    EXPECT_TRUE(messageWith(u"t2@example.jp"_s).contains(u"Dear Yamada2"_s));
    EXPECT_GT(opened.atStart, 0);
    EXPECT_EQ(opened.during, QList<int>(3, opened.atStart));
}

TEST_F(MailRunHeadlessTest, EachRowIsReportedAndFailuresComeAsMessages) {
    content(u"{{メール1}}"_s, QVariant());
    addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, false);
    addAddress(2, u"無"_s, u"住所"_s, QVariant(), false);
    addAddress(3, u"拒"_s, u"否"_s, u"fail-rcpt-550@example.jp"_s, false);
    const int job = prepareJob();
    Seen seen;
    MailRun run(c, base, job, recording(seen));
    run.load();
    EXPECT_EQ(run.rowCount(), 3);
    run.run();
    EXPECT_EQ(seen.progress, (QStringList{u"1/3 "_s + toName(1), u"2/3 "_s + toName(2), u"3/3 "_s + toName(3)}));
    EXPECT_EQ(seen.status, QStringList{u"127.0.0.1へ接続しています"_s});
    EXPECT_EQ(seen.messages, QStringList{u"メールアドレスの指定が正しくありません\n550 Scripted fault 550"_s});
    EXPECT_GT(seen.served, 0);
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_EQ(status(job, 2), u"1/12021"_s);
    EXPECT_EQ(status(job, 3), u"1/"_s + run.lastDetailCode());
    EXPECT_EQ(errCount(job), 2);
    EXPECT_EQ(received(), QStringList{u"taro@example.jp"_s});
    // Nothing of its own on the screen: no message box, no window but the preparation's.
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

// The account stores the user only: the callback gets the stored values and its answer logs in; without
// one the stored values are tried and the refusal comes as a message.
TEST_F(MailRunHeadlessTest, AMissingPopLoginIsAskedForThroughItsCallback) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answered" : "no callback");
        ASSERT_NO_FATAL_FAILURE(popJob());
        const int job = prepareJob();
        Seen seen;
        MailRun::Callbacks callbacks = recording(seen);
        if (answers)
            callbacks.askLogin = [&seen](const MailRun::Login& stored) {
                seen.asked << stored;
                return MailRun::Login{stored.user, u"pw"_s};
            };
        MailRun run(c, base, job, std::move(callbacks));
        run.load();
        run.run();
        if (answers) {
            ASSERT_EQ(seen.asked.size(), 1);
            EXPECT_EQ(seen.asked[0].user, u"taro"_s);
            EXPECT_EQ(seen.asked[0].password, u""_s);
            EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join(u'\n').toStdString();
            EXPECT_EQ(status(job, 1), u"0/0"_s);
        } else {
            ASSERT_EQ(seen.messages.size(), 1);
            EXPECT_TRUE(seen.messages[0].startsWith(u"メールサーバへ接続出来ませんでした\n"_s)) << seen.messages[0].toStdString();
            EXPECT_EQ(status(job, 1), u"9/"_s);
        }
        c.execute(u"DELETE FROM ADDRESS"_s);
        c.execute(u"DELETE FROM ADDRESS_INFO"_s);
    }
    EXPECT_EQ(received().size(), 1);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// stop() from another thread, here while the second row starts: that row still goes, the rest stay unsent
// and the job's error count is left as it was.
TEST_F(MailRunHeadlessTest, AStopFromAnotherThreadEndsAfterTheRowInProgress) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    c.execute(u"UPDATE SENDBOX SET ERR_COUNT = 99 WHERE SENDBOX_NO = ?"_s, {job});
    Seen seen;
    MailRun::Callbacks callbacks = recording(seen);
    MailRun* running = nullptr;
    callbacks.progress = [&running](int counted, int, const QString&) {
        if (counted == 2) std::thread([running] { running->stop(); }).join();
    };
    MailRun run(c, base, job, std::move(callbacks));
    running = &run;
    run.load();
    run.run();
    EXPECT_TRUE(run.stopRequested());
    EXPECT_EQ(received(), (QStringList{u"a1@example.jp"_s, u"a2@example.jp"_s}));
    for (int no = 1; no <= 5; ++no) EXPECT_EQ(status(job, no), no <= 2 ? u"0/0"_s : u"9/"_s) << no;
    EXPECT_EQ(errCount(job), 99);
}

// The attachments are read once, when the run starts: a file removed while the run goes changes no message
// and fails no row.
TEST_F(MailRunHeadlessTest, AttachmentsAreReadOnceWhenTheRunStarts) {
    const QString file = dir.filePath(u"案内.pdf"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, "ATTACHED-BYTES"));
    c.execute(u"INSERT INTO ATTACH (ATTACH_NO, SEQNO, FILENAME) VALUES (3, 1, ?)"_s, {file});
    content(u"本文"_s, QVariant(), 3);
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    Seen seen;
    MailRun::Callbacks callbacks = recording(seen);
    callbacks.progress = [&](int counted, int, const QString&) {
        if (counted == 1) QFile::remove(file);
    };
    MailRun run(c, base, job, std::move(callbacks));
    run.load();
    run.run();
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join(u'/').toStdString();
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"0/0"_s) << no;
    EXPECT_TRUE(messageWith(u"a3@example.jp"_s).contains(QString::fromLatin1(QByteArray("ATTACHED-BYTES").toBase64())));
}

// A second mail run of a job being sent in this program is refused, saying so, and sends nothing; one read
// while the first went on and run once it has ended sends none of its rows again.
TEST_F(MailRunHeadlessTest, ASecondRunOfAJobBeingSentIsRefused) {
    content(u"Dear {{姓}}"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"Yamada%1"_s.arg(no), u"Taro"_s, u"t%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    Seen seen, secondSeen, laterSeen;
    db::Connection again(book), later(book);
    MailRun second(again, base, job, recording(secondSeen));
    MailRun afterwards(later, base, job, recording(laterSeen));
    MailRun::Callbacks callbacks = recording(seen);
    callbacks.progress = [&](int counted, int, const QString&) {
        if (counted != 2) return;
        second.load();
        second.run();
        afterwards.load();
    };
    MailRun run(c, base, job, std::move(callbacks));
    run.load();
    run.run();
    EXPECT_EQ(secondSeen.messages, QStringList{JobClaim::beingSentText()});
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join(u'/').toStdString();
    afterwards.run();
    EXPECT_TRUE(laterSeen.messages.isEmpty()) << laterSeen.messages.join(u'/').toStdString();
    const QMap<QString, int> received = receivedCounts(smtp);
    for (int no = 1; no <= 3; ++no) {
        EXPECT_EQ(received.value(u"t%1@example.jp"_s.arg(no)), 1) << no;
        EXPECT_EQ(status(job, no), u"0/0"_s);
    }
}

// Rows that cannot be read again once the run holds its job are not sent from the list read before: the
// run says why and sends nothing.
TEST_F(MailRunHeadlessTest, RowsThatCannotBeReadAgainAreNotSentFromTheOlderList) {
    content(u"Dear {{姓}}"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"Yamada%1"_s.arg(no), u"Taro"_s, u"r%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    Seen seen;
    MailRun run(c, base, job, recording(seen));
    run.load();
    c.execute(u"ALTER TABLE SENDLOG RENAME TO SENDLOG_AWAY"_s);
    run.run();
    c.execute(u"ALTER TABLE SENDLOG_AWAY RENAME TO SENDLOG"_s);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_TRUE(seen.messages.first().contains(u"SENDLOG"_s)) << seen.messages.first().toStdString();
    const QMap<QString, int> received = receivedCounts(smtp);
    EXPECT_EQ(received.value(u"r1@example.jp"_s), 0);
    EXPECT_EQ(received.value(u"r2@example.jp"_s), 0);
}

// A content whose markup would hold the parser for many seconds is refused once, before the server is asked
// anything, with one message; the run's window is served while it is read. So is one whose text follows
// thousands of open elements and one <b>, which holds the parser without allocating.
TEST_F(MailRunHeadlessTest, AContentBeyondWhatIsReadIsRefusedOnceWhileTheWindowIsServed) {
    for (int no = 1; no <= 2; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    for (const QString& html : {QString(u"<div>"_s.repeated(100000)),
                                QString(u"<div>"_s.repeated(10000) + u"<b>"_s + u"x"_s.repeated(1'000'000))}) {
        content(u"本文"_s, QString(u"<p>{{姓}}</p>"_s + html));
        const int job = prepareJob();
        Seen seen;
        MailRun run(c, base, job, recording(seen));
        run.load();
        const qsizetype eventsBefore = smtp.events().size();
        run.run();
        ASSERT_EQ(seen.messages.size(), 1);
        EXPECT_TRUE(seen.messages.first().startsWith(u"HTMLの画像を読み込めないため、送信しませんでした。\nHTMLが複雑すぎるため読み取れません"_s))
            << seen.messages.first().toStdString();
        EXPECT_GT(seen.served, 1);  // every 20 ms of the read
        EXPECT_TRUE(seen.progress.isEmpty());
        EXPECT_EQ(smtp.events().size(), eventsBefore);
        for (int no = 1; no <= 2; ++no) EXPECT_EQ(status(job, no), u"9/"_s);
    }
}

// 中止 while the content is read ends the run at once, however long the reading would go on: nothing sent,
// nothing said, every row left for a retry and the error count as it was.
TEST_F(MailRunHeadlessTest, AStopWhileTheContentIsReadEndsTheRunAtOnce) {
    content(u"本文"_s, QString(u"<p>{{姓}}</p>"_s + u"<div>"_s.repeated(10000) + u"<b>"_s + u"x"_s.repeated(2'000'000)));
    for (int no = 1; no <= 2; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = prepareJob();
    c.execute(u"UPDATE SENDBOX SET ERR_COUNT = 99 WHERE SENDBOX_NO = ?"_s, {job});
    Seen seen;
    MailRun::Callbacks callbacks = recording(seen);
    MailRun* running = nullptr;
    QElapsedTimer sinceStop;
    // The run serves its window first while it reads the content.
    callbacks.serve = [&](int) {
        if (++seen.served == 3) {
            sinceStop.start();
            running->stop();
        }
    };
    MailRun run(c, base, job, std::move(callbacks));
    running = &run;
    run.load();
    const qsizetype eventsBefore = smtp.events().size();
    run.run();
    ASSERT_TRUE(sinceStop.isValid());
    // Read to its end, the content takes many times this.
    EXPECT_LT(sinceStop.elapsed(), 5000);
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join(u'/').toStdString();
    EXPECT_EQ(smtp.events().size(), eventsBefore);
    for (int no = 1; no <= 2; ++no) EXPECT_EQ(status(job, no), u"9/"_s);
    EXPECT_EQ(errCount(job), 99);
}
