#include "addressbook/basSqlSendbox.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "lm_dispatch/tests/TakingSender.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/EarlierJobFile.h"
#include "platform/fax/testing/PrivateHylafax.h"
#include "platform/fax/testing/ScriptedHylafax.h"
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/FaxRequestTag.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_merge/lm_merge.h"
#include "lm_dispatch/tests/UnfitDocuments.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/LeftFolders.h"
#include "platform/forms/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <unistd.h>

using fax::testing::ScriptedOutcome;
using When = ScriptedOutcome::When;

namespace {

// Outcomes by the last digit of the fax number (the fixture's FAX1 is "03-0000-<address>").
ScriptedOutcome byAddress(const fax::Recipient& r, const QHash<QChar, ScriptedOutcome>& table) {
    return table.value(r.faxNumber.back(), ScriptedOutcome{});
}

}  // namespace

// Each outcome goes into its row: NORMAL is the only one recorded as sent; the retry flag follows the
// detail code; the follow-up call comes after the codes that ask for it.
TEST_F(FaxRunFixture, OutcomesGoIntoTheirRowsWithTheirRetryFlags) {
    content(u"{{姓}}様 ご案内 😀"_s, QVariant());
    for (int no = 1; no <= 4; ++no) addAddress(no, u"山田%1"_s.arg(no), u"太郎"_s, QVariant(), false);
    program.script = [](int, const fax::Recipient& r) {
        return byAddress(r, {{u'2', {u"ERROR"_s, u"34"_s}}, {u'3', {u"ERROR"_s, u"20"_s}}, {u'4', {u"ERROR"_s, u"33"_s}}});
    };
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|1|0|34|2"_s, u"3|1|1|20|3"_s, u"4|1|0|33|4"_s}));
    EXPECT_EQ(errCount(job), 3);
    EXPECT_EQ(program.calls.count(u"followUp"_s), 2);  // 34 and 20, not 33
    EXPECT_TRUE(messages.texts().contains(u"ＦＡＸ送信を開始します"_s));
    EXPECT_EQ(program.calls.first(), u"open"_s);
    EXPECT_EQ(program.calls.last(), u"close"_s);
    EXPECT_TRUE(program.calls.contains(u"sender|ルマロ|0312345678"_s));
    // The recipient as stored in the row, the honorific apart; the merged text is what is faxed.
    EXPECT_EQ(requests().first(), u"request|1|03-0000-1|山田1 太郎 |様|||||"_s);
    ASSERT_EQ(program.delivered.size(), 4);
    if (print::testing::pdfToolsMissing().isEmpty()) {
        // A character beyond 16 bits is faxed as searchable text too.
        EXPECT_TRUE(print::testing::pdfText(program.delivered[1]).contains(u"山田2様 ご案内 😀"_s));
    }
}

// The run reads the job, merges every letter and records every outcome through the library's connection:
// while it sends, the book is open no more often than when its window came up. A fresh book for each form,
// as SQLite keeps a closed connection's descriptor while the file has others open.
class FaxRunFormTest : public FaxRunFixture, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(FaxRunFormTest, SentOnTheLibrarysConnectionAlone) {
    office::testing::FakeOfficeScope office;
    content(u"{{姓}}様"_s, u"<p>{{姓}}様</p>"_s, letterFile(u"{{姓}}様 Word"_s));
    for (int no = 1; no <= 2; ++no) addAddress(no, u"山田%1"_s.arg(no), u"b"_s, QVariant(), false);
    BookOpenings opened = bookOpenings();
    program.script = [&](int, const fax::Recipient&) {
        opened.step();  // at each request: the row's letter is merged
        return ScriptedOutcome{};
    };
    const int job = faxJob(QString::fromUtf16(GetParam()), [&](frmExecutingFax*) { opened.start(); });
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
    EXPECT_GT(opened.atStart, 0);
    EXPECT_EQ(opened.during, QList<int>(2, opened.atStart));
}

INSTANTIATE_TEST_SUITE_P(TextHtmlWord, FaxRunFormTest, ::testing::Values(u"0", u"1", u"2"));

TEST_F(FaxRunFixture, RowsWithoutNameOrNumberFailWithoutARequestAndTheWindowClosesByItself) {
    content(u"x"_s, QVariant());
    addAddress(1, QVariant(), QVariant(), QVariant(), false);
    addAddress(2, u"a"_s, u"b"_s, QVariant(), false);
    c.execute(u"UPDATE ADDRESS SET FAX1 = NULL WHERE ADDRESS_NO = 2"_s);
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|1|1|99|0"_s, u"2|1|1|99|0"_s}));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(errCount(job), 2);
}

// An outcome can come before its request number is stored: it waits for the store.
TEST_F(FaxRunFixture, AnOutcomeBeforeItsNumberIsStoredStillFindsItsRow) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    addAddress(2, u"c"_s, u"d"_s, QVariant(), false);
    program.nextRequestNo = 40000;  // above 16 bits' reach
    program.script = [](int, const fax::Recipient& r) {
        return r.faxNumber.endsWith(u'1') ? ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::DuringRequest}
                                          : ScriptedOutcome{u"ERROR"_s, u"33"_s, When::DuringRequest};
    };
    const int job = preparedJob();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|40000"_s, u"2|1|0|33|40001"_s}));
}

TEST_F(FaxRunFixture, ARetryWithNothingToSendClosesTheWindowByItself) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), QStringList{u"1|0|0|0|1"_s});
    program.calls.clear();
    letFaxRunEnd();
    EXPECT_TRUE(Fax().retry(job));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(errCount(job), 0);
}

// A retry takes only the rows that may be sent again, each with its number cleared first; an earlier row
// holding the same number as a new request is not touched by that request's outcome.
TEST_F(FaxRunFixture, ARetrySendsTheRetryableRowsAndLeavesTheOthers) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    program.script = [](int, const fax::Recipient& r) {
        return byAddress(r, {{u'1', {u"ERROR"_s, u"99"_s}}, {u'2', {u"ERROR"_s, u"33"_s}}});
    };
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|1|1|99|1"_s, u"2|1|0|33|2"_s, u"3|0|0|0|3"_s}));
    // The fax program numbers from 1 again (set up afresh).
    program.nextRequestNo = 1;
    program.script = {};
    program.calls.clear();
    letFaxRunEnd();
    EXPECT_TRUE(Fax().retry(job));
    EXPECT_EQ(requests(), QStringList{u"request|1|03-0000-2|a b |様|||||"_s});
    EXPECT_EQ(outcomes(job), (QStringList{u"1|1|1|99|1"_s, u"2|0|0|0|1"_s, u"3|0|0|0|3"_s}));
    EXPECT_EQ(errCount(job), 1);
}

TEST_F(FaxRunFixture, ARefusedSubmissionFailsItsRowWithTheReasonAndTheOthersGoOn) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    program.refuseDeliveryTo = {u"03-0000-1"_s};
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|1|1|99|1"_s, u"2|0|0|0|2"_s}));
    EXPECT_TRUE(messages.texts().contains(u"FAXの送信が受け付けられませんでした\n460 Failed to submit job 1"_s));
}

TEST_F(FaxRunFixture, StoppingWhileOutcomesAreAwaitedLeavesTheirRowsAndTheCount) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    program.script = [](int, const fax::Recipient& r) {
        return byAddress(r, {{u'2', {u"NORMAL"_s, u"0"_s, When::Never}}});
    };
    // The run holds the event loop while it waits: the stop comes from a timer it serves.
    const int job = faxJob(u"0"_s, [](frmExecutingFax* w) {
        auto* watch = new QTimer(w);
        QObject::connect(watch, &QTimer::timeout, w, [w] {
            const bool waiting = w->messageLabel->text() == u"FAXの送信を行っています..."_s;
            if (waiting && w->okCountLabel->text() == u"1"_s && w->stopButton->isEnabled()) w->stopButton->click();
        });
        watch->start(20);
    });
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|9|0||2"_s}));
    EXPECT_EQ(errCount(job), 0);  // not recounted
    EXPECT_EQ(program.calls.last(), u"close"_s);
}

// A server that falls silent once the run asks it for a job: the window stays live while the run waits, and
// 中止 ends the run within a second (the reply time-out is ten), the row left unsent for a retry and
// nothing more said.
TEST_F(FaxRunFixture, StopReachesARunWaitingOnASilentServerWithinASecond) {
    fax::testing::ScriptedHylafax server({{}, "JNEW"});
    fax::setProgramFactory([&server]() -> std::unique_ptr<fax::FaxProgram> {
        return std::make_unique<fax::HylaFaxProgram>(fax::HylaFaxSettings{u"127.0.0.1"_s, server.port(), u"lumaro"_s});
    });
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    QElapsedTimer sinceStop;
    qint64 stoppedInMs = -1;
    const int job = faxJob(u"0"_s, [&](frmExecutingFax* w) {
        QObject::connect(w, &QDialog::finished, w, [&] { stoppedInMs = sinceStop.elapsed(); });
        auto* watch = new QTimer(w);
        QObject::connect(watch, &QTimer::timeout, w, [&, w, watch] {
            if (!w->messageLabel->text().endsWith(u"の送信指示を出しています..."_s)) return;
            watch->stop();
            QTimer::singleShot(300, w, [&, w] {
                sinceStop.start();
                w->stopButton->click();
            });
        });
        watch->start(20);
    });
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_GE(stoppedInMs, 0);
    EXPECT_LT(stoppedInMs, 1000);
    EXPECT_TRUE(server.commands().contains("JNEW"));
    EXPECT_EQ(outcomes(job), QStringList{u"1|9|0||0"_s});
    EXPECT_EQ(messages.texts(), QStringList{u"ＦＡＸ送信を開始します"_s});
}

TEST_F(FaxRunFixture, OutcomesThatNeverComeEndTheRunAfterTheTimeOutLeavingTheRowsRetryable) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    program.script = [](int, const fax::Recipient& r) {
        // A status the run does not know counts for nothing.
        return byAddress(r, {{u'1', {u"PENDING"_s, u"0"_s}}, {u'2', {u"NORMAL"_s, u"0"_s, When::Never}}});
    };
    const int job = preparedJob();
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|0||1"_s, u"2|9|0||2"_s}));
    EXPECT_EQ(errCount(job), 2);
    ASSERT_EQ(told.size(), 2);
    // Handed over, they may still be sent: a retry asks the line before sending them again.
    EXPECT_TRUE(told[1].contains(u"結果の届いていない 2 件は送信先に渡してあり"_s)) << told[1].toStdString();
    EXPECT_FALSE(told[1].contains(u"再送できます"_s)) << told[1].toStdString();
    EXPECT_EQ(program.calls.last(), u"close"_s);
}

TEST_F(FaxRunFixture, HtmlRowsWriteTheirWorkFilesAndFaxTheMergedPage) {
    content(QVariant(), u"<p>{{姓}}様へ 𠮷</p>"_s);
    for (int no = 1; no <= 2; ++no) addAddress(no, u"<b>山田%1</b>"_s.arg(no), u"b"_s, QVariant(), false);
    const int job = faxJob(u"1"_s);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
    QFile work(QDir(forms::programFolder()).filePath(u"work/html/2.html"_s));
    ASSERT_TRUE(work.open(QIODevice::ReadOnly));
    // A value from the address is text in the page, never markup. The file is written as the print run
    // writes it: Shift-JIS, a character it lacks as a reference, one CR LF after.
    EXPECT_EQ(work.readAll(), QByteArray("<p>&lt;b&gt;\x8e\x52\x93\x63" "2&lt;/b&gt;\x97\x6c\x82\xd6 &#134071;</p>\r\n"));
    EXPECT_FALSE(messages.texts().contains(u"ＦＡＸ送信を開始します"_s));
    if (print::testing::pdfToolsMissing().isEmpty()) {
        EXPECT_TRUE(print::testing::pdfText(program.delivered[0]).contains(u"<b>山田1</b>様へ 𠮷"_s));
    }
}

// The merged documents are rendered in a private folder of this run under the program folder, gone when
// the run ends; what a killed run left there goes with the next run, another running Lumaro's stays.
TEST_F(FaxRunFixture, RenderedDocumentsLiveInAFolderOfTheRun) {
    content(u"{{姓}}様 ご案内"_s, QVariant());
    addAddress(1, u"山田"_s, u"太郎"_s, QVariant(), false);
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString faxWork = forms::programFolder() + u"/work/fax"_s;
    const QString killed = faxWork + u'/' + QString::number(ended.processId()) + u"-AbCdEf"_s;
    const QString living = faxWork + u'/' + QString::number(::getppid()) + u"-GhIjKl"_s;
    for (const QString& folder : {killed, living}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile pdf(folder + u"/1.pdf"_s);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    }
    QStringList renderedIn;
    program.script = [&](int, const fax::Recipient&) {
        renderedIn = QDir(faxWork).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return ScriptedOutcome{};
    };
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), QStringList{u"1|0|0|0|1"_s});
    EXPECT_TRUE(renderedIn.filter(QRegularExpression(u"^%1-"_s.arg(::getpid()))).size() == 1) << renderedIn.join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(living + u"/1.pdf"_s));
    EXPECT_EQ(QDir(faxWork).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QFileInfo(living).fileName()});
    EXPECT_TRUE(QDir(forms::programFolder() + u"/work"_s).entryList({u"fax-*"_s}, QDir::Dirs).isEmpty());
    QDir(living).removeRecursively();
}

// A run with nothing left to send still clears the letters' copies killed runs left; another running
// Lumaro's copy stays.
TEST_F(FaxRunFixture, ARunWithNothingToSendClearsTheCopiesKilledRunsLeft) {
    files::testing::LeftFolders left(forms::programFolder() + u"/work/word"_s, u"letter.doc"_s);
    ASSERT_TRUE(left.isValid());
    const int job = basSqlSendbox::InsertSendbox(c, u"F"_s, u"済み"_s, QDateTime::currentDateTime(), 0, 0, 5, u"0"_s, 7);
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(left.ended()));
    EXPECT_TRUE(QFileInfo::exists(left.running() + u"/letter.doc"_s));
}

// FAX送信 without a fax line makes no job, and a retry marks no row: the message says what to set.
TEST_F(FaxRunFixture, WithoutAFaxLineNoJobIsMadeAndARetryMarksNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 30; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int prepared = preparedJob();
    fax::setProgramFactory([] { return std::unique_ptr<fax::FaxProgram>(); });
    bool windowShown = false;
    sendingwindows::setRunner([&](const QString&, int) { windowShown = true; });
    const int jobsBefore = c.scalar(u"SELECT COUNT(*) FROM SENDBOX"_s).toInt();
    const int rowsBefore = c.scalar(u"SELECT COUNT(*) FROM SENDLOG"_s).toInt();
    EXPECT_FALSE(Fax().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"FAX1"_s));
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDBOX"_s).toInt(), jobsBefore);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDLOG"_s).toInt(), rowsBefore);
    EXPECT_FALSE(Fax().retry(prepared));
    sendingwindows::setRunner({});
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS <> '9'"_s, {prepared}).toInt(), 0);
    ASSERT_EQ(messages.texts().size(), 2);
    for (const QString& text : messages.texts()) {
        EXPECT_TRUE(text.startsWith(u"FAXの送信先が設定されていません"_s));
        EXPECT_TRUE(text.contains(u"「FAXの設定」"_s));
    }
}

TEST_F(FaxRunFixture, AProgramThatCannotBeReachedChangesNothing) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    program.openFailure = u"FAXサーバー 127.0.0.1:1 に接続できません"_s;
    const int job = faxJob();
    EXPECT_EQ(outcomes(job), QStringList{u"1|9|0||0"_s});
    EXPECT_EQ(messages.texts(), QStringList{u"FAXの送信先に接続できませんでした\nFAXサーバー 127.0.0.1:1 に接続できません"_s});
}

// A document the merge would refuse is refused once before anything is sent, with one message naming it and
// why: the word processor is never started, no request is made, and every row stays for a retry, which
// sends them all once the document is right.
TEST_F(FaxRunFixture, AnUnfitWordDocumentIsRefusedOnceAndEveryRowStaysForTheRetry) {
    office::testing::FakeOfficeScope office;
    const UnfitDocuments unfit(dir.path());
    ASSERT_TRUE(unfit.files.made());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"山田%1"_s.arg(no), u"b"_s, QVariant(), false);
    const files::testing::FifoWatchdog watchdog({unfit.files.fifo});
    int job = 0;
    for (const auto& k : unfit.cases()) {
        SCOPED_TRACE(k.document.toStdString());
        messages.clear();
        content(QVariant(), QVariant(), k.document);
        job = faxJob(u"2"_s);
        EXPECT_EQ(messages.texts(),
                  QStringList{u"Word文書を読み込めないため、送信しませんでした。\n"_s + k.document + u"\n"_s + k.why});
        EXPECT_EQ(outcomes(job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_EQ(office.provider().starts, 0);
    }
    EXPECT_FALSE(watchdog.fired()) << "the run waited on the FIFO";

    // ｴﾗｰのものを再送 once the document is there.
    ASSERT_NO_FATAL_FAILURE(writeBytes(unfit.gone, u"{{姓}}様 Word"_s.toUtf8()));
    content(QVariant(), QVariant(), unfit.gone);
    messages.clear();
    letFaxRunEnd();
    EXPECT_TRUE(Fax().retry(job));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s, u"3|0|0|0|3"_s}));
}

TEST_F(FaxRunFixture, WordRowsFaxTheMergedDocument) {
    office::testing::FakeOfficeScope office;
    const QString doc = dir.filePath(u"letter.doc"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(doc, u"{{姓}}様 Word"_s.toUtf8()));
    content(QVariant(), QVariant(), doc);
    for (int no = 1; no <= 2; ++no) addAddress(no, u"山田%1"_s.arg(no), u"b"_s, QVariant(), false);
    const int job = faxJob(u"2"_s);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
    ASSERT_EQ(program.delivered.size(), 2);
    if (print::testing::pdfToolsMissing().isEmpty()) {
        EXPECT_TRUE(print::testing::pdfText(program.delivered[1]).contains(u"山田2様 Word"_s));
    }
    // The merged copies were closed unsaved and the word processor quit through the library.
    ASSERT_TRUE(office.provider().app);
    for (const auto& d : office.provider().app->all()) EXPECT_FALSE(d->isOpen());
    EXPECT_FALSE(office.provider().app->isRunning());
}

// A private HylaFAX server with a modem that answers busy, no carrier and no answer: the run submits one
// job per row, stores the job ids as request numbers and records each outcome with its code and retry flag.
TEST_F(FaxRunFixture, ARealServerMapsFailedDialsToTheirCodes) {
    if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    fax::testing::PrivateHylafax server(true);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    content(u"{{姓}}様"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"山田%1"_s.arg(no), u"太郎"_s, QVariant(), false);
    const int job = preparedJob();
    fax::HylaFaxSettings settings{u"127.0.0.1"_s, server.port(), u"lumaro"_s};
    settings.pollIntervalMs = 200;
    fax::HylaFaxProgram hylafax(settings);
    EXPECT_EQ(runHeadless(job, 60000, &hylafax), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    const QStringList rows = outcomes(job);
    ASSERT_EQ(rows.size(), 3);
    const QStringList expected{u"1|1|0|33"_s, u"2|1|0|21"_s, u"3|1|1|31"_s};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rows[i].startsWith(expected[i] + u'|')) << rows[i].toStdString();
        const int jobId = rows[i].section(u'|', 4).toInt();
        EXPECT_GT(jobId, 0);
        EXPECT_EQ(server.jobParameter(jobId, u"DIALSTRING"_s), u"03-0000-%1"_s.arg(i + 1));
        EXPECT_EQ(server.jobParameter(jobId, u"TOUSER"_s), u"山田%1 太郎 様"_s.arg(i + 1));
    }
    EXPECT_EQ(errCount(job), 3);
}

// Rows an earlier run left with a request number and no outcome: the program is asked after each before
// anything is sent. Sent and failed ones get its outcome (a retryable failure goes out again), one it still
// holds stays unsent out of the retry, one it does not know goes out again.
TEST_F(FaxRunFixture, ARetryAsksAfterTheRequestsAnEarlierRunLeftAndSendsOnlyWhatTheProgramHasNot) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    for (int no = 1; no <= 5; ++no) {
        c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = ? WHERE ADDRESS_NO = ?"_s, {100 + no, no});
        recordLine(job, no, 100 + no, program.lineName);
    }
    using Kind = fax::RequestState::Kind;
    program.known = {{101, {Kind::Finished, true, u"0"_s}},
                     {102, {Kind::Finished, false, u"31"_s}},
                     {103, {Kind::Finished, false, u"33"_s}},
                     {104, {Kind::Held, false, QString()}}};
    program.nextRequestNo = 200;
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_TRUE(program.calls.contains(u"lookUp|101|03-0000-1"_s));
    EXPECT_EQ(program.calls.filter(u"lookUp|"_s).size(), 5);
    EXPECT_EQ(requests(), (QStringList{u"request|200|03-0000-3|a b |様|||||"_s, u"request|201|03-0000-5|a b |様|||||"_s}));
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|101"_s, u"2|1|1|31|102"_s, u"3|0|0|0|200"_s, u"4|9|1|9|104"_s,
                                          u"5|0|0|0|201"_s}));
    EXPECT_EQ(errCount(job), 2);

    // The next retry asks again: the held request has ended meanwhile.
    program.known[104] = {Kind::Finished, true, u"0"_s};
    program.calls.clear();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_EQ(program.calls.filter(u"lookUp|"_s), QStringList{u"lookUp|104|03-0000-4"_s});
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outcomes(job).value(3), u"4|0|0|0|104"_s);
    EXPECT_EQ(errCount(job), 1);
}

// Each request goes out tagged with what only it carries, and is asked after with that tag. A number the
// program gave a job without the tag (a server set up afresh, another book's job) records nothing: the
// row waits out of the retry, nothing is sent again, and the run says how many wait and why.
TEST_F(FaxRunFixture, ARequestWhoseNumberAnotherJobTookWaitsAndTheUserIsTold) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    // Each request's tag is its own and is recorded with it.
    const faxlines::Job key = faxlines::JobOf(c, job);
    const QHash<int, QString> made = program.tags;
    QList<faxlines::Request> rows;
    for (int no = 1; no <= 3; ++no) rows.append({no, no, u"03-0000-%1"_s.arg(no)});
    const QHash<int, faxlines::RowRecord> records = faxlines::RecordsOf(key, rows).value_or(QHash<int, faxlines::RowRecord>());
    for (int no = 1; no <= 3; ++no) {
        ASSERT_TRUE(records.value(no).own) << no;
        EXPECT_EQ(made.value(no), records.value(no).own->tag) << no;
        EXPECT_EQ(made.value(no), FaxRequestTag(records.value(no).own->handOver)) << no;
    }
    EXPECT_EQ(QSet<QString>(made.cbegin(), made.cend()).size(), 3);

    using Kind = fax::RequestState::Kind;
    program.known = {{1, {Kind::NotOurs, false, QString()}},
                     {2, {Kind::Finished, false, u"31"_s}},
                     {3, {Kind::NotOurs, false, QString()}}};
    program.tags.clear();
    program.calls.clear();
    told.clear();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_EQ(program.tags, made);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|1|1|31|2"_s, u"3|9|1|9|3"_s}));
    EXPECT_TRUE(told.join(u'\n').contains(u"2 件のFAXは、FAXサーバーの同じ番号のジョブが別の依頼のもの"_s))
        << told.join(u'\n').toStdString();
}

// Requests another line took (another port, host or folder) are that line's: a retry asks this line nothing
// of them and sends them no more, shows them unsent out of the retry and says how many wait on which line.
// Back on that line (however its host is written), the next retry asks after them; once settled, nothing
// of them stays recorded.
TEST_F(FaxRunFixture, ARequestIsAskedAfterOnlyOnTheLineThatTookIt) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 4; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = 104 WHERE ADDRESS_NO = 4"_s);
    c.execute(u"UPDATE SENDLOG SET STATUS = '1', RETRYABLE = '1', DETAIL_CODE = '99' WHERE ADDRESS_NO = 4"_s);
    const QString took = fax::serverLine(u"127.0.0.1"_s, 4559);
    program.lineName = took;
    program.nextRequestNo = 101;
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    c.execute(u"UPDATE SENDLOG SET STATUS = '9', RETRYABLE = '0', DETAIL_CODE = NULL WHERE ADDRESS_NO = 4"_s);
    recordLine(job, 4, 104, fax::serverLine(u"127.0.0.1"_s, 4560));
    ASSERT_EQ(outcomes(job), (QStringList{u"1|9|0||101"_s, u"2|9|0||102"_s, u"3|9|0||103"_s, u"4|9|0||104"_s}));

    using Kind = fax::RequestState::Kind;
    program.known = {{104, {Kind::Finished, true, u"0"_s}}};
    const QTemporaryDir folder;
    const QString waiting = u"FAXサーバー 127.0.0.1:4559 に依頼した 3 件"_s;
    for (const QString& line : {fax::serverLine(u"127.0.0.1"_s, 4560), fax::serverLine(u"fax.example.jp"_s, 4559),
                                fax::folderLine(folder.path())}) {
        SCOPED_TRACE(line.toStdString());
        program.lineName = line;
        program.calls.clear();
        told.clear();
        EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_EQ(program.calls.filter(u"lookUp|"_s), line == fax::serverLine(u"127.0.0.1"_s, 4560)
                                                          ? QStringList{u"lookUp|104|03-0000-4"_s}
                                                          : QStringList());
        EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|101"_s, u"2|9|1|9|102"_s, u"3|9|1|9|103"_s, u"4|0|0|0|104"_s}));
        ASSERT_EQ(told.size(), 2);
        EXPECT_TRUE(told[0].endsWith(u"\n"_s + waiting)) << told[0].toStdString();
    }

    program.lineName = fax::serverLine(u" 127.0.0.1 "_s, 4559);
    program.known = {{101, {Kind::Finished, true, u"0"_s}},
                     {102, {Kind::Finished, false, u"31"_s}},
                     {103, {Kind::Held, false, QString()}}};
    program.calls.clear();
    told.clear();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_EQ(program.calls.filter(u"lookUp|"_s).size(), 3);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(told, QStringList{u"ＦＡＸ送信を開始します"_s});
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|101"_s, u"2|1|1|31|102"_s, u"3|9|1|9|103"_s, u"4|0|0|0|104"_s}));
    EXPECT_EQ(awaitedLines(job).keys(), QList<int>{3});
}

// Through the fax window: a run whose outcomes never came, the line changed to a folder, and a retry: the
// window says the requests wait on the server, sends nothing and closes by itself.
TEST_F(FaxRunFixture, ARetryByTheWindowAfterTheLineChangedSaysWhatWaitsWhereAndSendsNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    program.lineName = fax::serverLine(u"fax.example.jp"_s, 4559);
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    const int job = preparedJob();
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);

    program.lineName = fax::folderLine(dir.path());
    program.script = {};
    program.calls.clear();
    messages.clear();
    letFaxRunEnd();
    EXPECT_TRUE(Fax().retry(job));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(program.calls.filter(u"lookUp|"_s).isEmpty());
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s}));
    EXPECT_TRUE(messages.texts().join(u'\n').contains(u"\nFAXサーバー fax.example.jp:4559 に依頼した 2 件"_s))
        << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(errCount(job), 2);
}

// A row whose request failed in a way a retry sends again, sent again on another line: while the new request
// awaits its outcome the row awaits it too (the earlier failure no longer stands for it), so a retry after a
// time-out asks the later line after it instead of sending it a third time. What each request came to stays.
TEST_F(FaxRunFixture, ARowSentAgainIsTheLineThatTookItLast) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    // The old line's request failed in a way a retry sends again; its entries are still written down.
    c.execute(u"UPDATE SENDLOG SET STATUS = '1', RETRYABLE = '0', DETAIL_CODE = '33', FAX_REQUESTNO = 77"_s);
    const std::optional<faxlines::Request> old =
        faxlines::Record(faxlines::JobOf(c, job), {1, 77, u"03-0000-1"_s}, fax::serverLine(u"old.example.jp"_s, 4559));
    ASSERT_TRUE(old);
    ASSERT_TRUE(faxlines::RecordOutcome(faxlines::JobOf(c, job), *old, false, u"33"_s));
    program.lineName = fax::folderLine(dir.path());
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    EXPECT_EQ(awaitedLines(job), (QHash<int, QString>{{1, program.lineName}}));

    using Kind = fax::RequestState::Kind;
    program.known = {{1, {Kind::Finished, true, u"0"_s}}};
    program.calls.clear();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_EQ(program.calls.filter(u"lookUp|"_s), QStringList{u"lookUp|1|03-0000-1"_s});
    EXPECT_EQ(outcomes(job), QStringList{u"1|0|0|0|1"_s});
    EXPECT_TRUE(awaitedLines(job).isEmpty());
    // What each request came to stays, for the book's copies: its hand-over's entries add up to it.
    QStringList kept;
    QHash<QString, qsizetype> handOvers;
    for (const QJsonObject& o : jsonlines::read(faxlines::Path()).value_or(QList<QJsonObject>())) {
        const qsizetype at = handOvers.value(o[u"hand_over"_s].toString(), kept.size());
        if (at == kept.size()) {
            handOvers.insert(o[u"hand_over"_s].toString(), at);
            kept << QString();
        }
        if (o.contains(u"outcome"_s) || kept[at].isEmpty())
            kept[at] = u"%1:%2"_s.arg(o[u"request"_s].toInt()).arg(o[u"outcome"_s].toString());
    }
    EXPECT_EQ(kept, (QStringList{u"77:1"_s, u"1:0"_s}));
}

// A program that cannot be asked sends nothing: the rows stay as they were for the next retry.
TEST_F(FaxRunFixture, AProgramThatCannotBeAskedAfterEarlierRequestsSendsNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = 7 WHERE ADDRESS_NO = 1"_s);
    recordLine(job, 1, 7, program.lineName);
    program.lookUpFailure = u"FAXサーバーから応答がありません"_s;
    EXPECT_EQ(runHeadless(job), FaxRun::End::NotSent);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|0||7"_s, u"2|9|0||0"_s}));
    EXPECT_EQ(told, QStringList{u"FAXの送信先との接続が切れたため、送信を中止しました\nFAXサーバーから応答がありません"_s});
    EXPECT_EQ(program.calls.last(), u"close"_s);
}

// A stray Enter on the focused stop button calls nothing off; the faxes go on to their outcomes.
TEST_F(FaxRunFixture, EnterDoesNotStopTheRun) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = faxJob(u"0"_s, [](frmExecutingFax* w) {
        auto* watch = new QTimer(w);
        QObject::connect(watch, &QTimer::timeout, w, [w, watch] {
            if (w->okCountLabel->text() != u"1"_s) return;
            watch->stop();
            w->stopButton->setFocus();
            QTest::keyClick(w->stopButton, Qt::Key_Return);
            QTest::keyClick(w->stopButton, Qt::Key_Enter);
        });
        watch->start(5);
    });
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
}

// Requests stored without a line this program folder knows (the book faxed from another program folder):
// no line is asked after them and nothing is sent for them unasked. The run says how many wait and why;
// answered no (or with no one to ask) they wait, held out of the retry; only a yes sends them again.
TEST_F(FaxRunFixture, RequestsOfAnUnknownLineWaitUntilTheUserSaysToSendThemAgain) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    for (int no = 1; no <= 2; ++no) c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = ? WHERE ADDRESS_NO = ?"_s, {100 + no, no});
    program.nextRequestNo = 200;
    const QString why = u"2 件のFAXは、依頼した送信先の記録が見つからないため再送していません"_s;

    EXPECT_EQ(runHeadless(job, 5000, nullptr, false), FaxRun::End::Finished);
    EXPECT_TRUE(program.calls.filter(u"lookUp|"_s).isEmpty());
    EXPECT_EQ(requests(), QStringList{u"request|200|03-0000-3|a b |様|||||"_s});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(why)) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith(u"もう一度送信しますか？"_s)) << asked[0].toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|101"_s, u"2|9|1|9|102"_s, u"3|0|0|0|200"_s}));

    // With no one to ask, the run says so and they wait.
    program.calls.clear();
    told.clear();
    EXPECT_EQ(runHeadless(job), FaxRun::End::Finished);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(told.join(u'\n').contains(why)) << told.join(u'/').toStdString();
    EXPECT_EQ(outcomes(job).mid(0, 2), (QStringList{u"1|9|1|9|101"_s, u"2|9|1|9|102"_s}));

    program.calls.clear();
    asked.clear();
    EXPECT_EQ(runHeadless(job, 5000, nullptr, true), FaxRun::End::Finished);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(program.calls.filter(u"lookUp|"_s).isEmpty());
    EXPECT_EQ(requests(), (QStringList{u"request|201|03-0000-1|a b |様|||||"_s, u"request|202|03-0000-2|a b |様|||||"_s}));
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|201"_s, u"2|0|0|0|202"_s, u"3|0|0|0|200"_s}));
}

// Through the fax window the question's default is not to send: a box left to Enter (here: unanswered)
// sends nothing.
TEST_F(FaxRunFixture, TheWindowAsksWithNoAsTheDefault) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = 9 WHERE ADDRESS_NO = 1"_s);
    messages.clear();
    letFaxRunEnd();
    EXPECT_TRUE(Fax().retry(job));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outcomes(job), QStringList{u"1|9|1|9|9"_s});
    const auto shown = messages.shown();
    const auto question = std::find_if(shown.cbegin(), shown.cend(), [](const forms::ScriptedMessages::Shown& box) {
        return box.text.startsWith(u"1 件のFAXは"_s);
    });
    ASSERT_NE(question, shown.cend()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(question->buttons, forms::Buttons::YesNoDefaultNo);
}

// A fax folder awaiting outcomes, holding an earlier job's outcome files (fax-1.done, fax-2.failed 31), its
// counter in each state: no row is settled from a file its request did not write. Numbers go on above the
// folder's files (the rows wait for their own outcomes), or the run is refused at its start, naming the
// counter, with every row left as it was.
TEST_F(FaxRunFixture, StaleOutcomesInTheFaxFolderSettleNoRowWhateverItsCounterSays) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const struct {
        const char* what;
        std::optional<QByteArray> counter;
        QStringList rows;  // outcomes(job) after the run
    } cases[] = {
        {"missing", std::nullopt, {u"1|9|0||3"_s, u"2|9|0||4"_s}},
        {"behind", QByteArray("1\n"), {u"1|9|0||3"_s, u"2|9|0||4"_s}},
        {"empty", QByteArray(), {u"1|9|0||0"_s, u"2|9|0||0"_s}},
        {"not a number", QByteArray("x1\n"), {u"1|9|0||0"_s, u"2|9|0||0"_s}},
        {"at the end", QByteArray("2147483647\n"), {u"1|9|0||0"_s, u"2|9|0||0"_s}},
    };
    for (const auto& state : cases) {
        SCOPED_TRACE(state.what);
        const int job = preparedJob();
        QTemporaryDir drop;
        const QString counter = fax::testing::plantEarlierJob(drop.path(), state.counter);
        ASSERT_FALSE(counter.isEmpty());
        fax::FolderFaxProgram folder({drop.path(), true, 10});
        told.clear();
        const FaxRun::End end = runHeadless(job, 300, &folder);
        EXPECT_EQ(outcomes(job), state.rows);
        if (state.rows[0].endsWith(u"|0"_s)) {
            EXPECT_EQ(end, FaxRun::End::NotSent);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith(u"FAXの送信先に接続できませんでした\n"_s)) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(counter)) << told[0].toStdString();
        } else {
            EXPECT_EQ(end, FaxRun::End::TimedOut);
            EXPECT_EQ(errCount(job), 2);
        }
    }
}

// A fax folder awaiting outcomes whose sender takes each job's files away: at the time-out the run takes back
// the letter still lying there and says how many were handed over and wait. A retry asks before sending any
// of them again, those handed over and the one taken back (the sender may have had it in hand): No by
// default, they wait, unsent, out of the retry. Once the sender writes an outcome, the next retry records
// it; only a Yes sends the rest again.
TEST_F(FaxRunFixture, LettersTheFolderSenderTookWaitForTheirOutcomeAndGoAgainOnlyWhenAsked) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    QTemporaryDir drop;
    TakingSender sender(drop.path());
    sender.takes = [](int n) { return n != 3; };  // busy when the third comes
    fax::FolderFaxProgram first({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains(u"結果の届いていない 2 件は送信先に渡してあり"_s)) << told.last().toStdString();
    EXPECT_TRUE(told.last().contains(u"送信先から取り下げた 1 件は、送信先が送っている最中だった場合はそのまま送られます"_s))
        << told.last().toStdString();
    EXPECT_FALSE(told.last().contains(u"再送できます"_s)) << told.last().toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|0||1"_s, u"2|9|0||2"_s, u"3|9|0||3"_s}));

    sender.takes = [](int) { return true; };
    fax::FolderFaxProgram retry({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 2000, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith(u"2 件のFAXは、送信先に渡したあと送信結果が届いていないため再送していません"_s))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith(u"1 件のFAXは、送信先が送っている最中に取り下げた場合があり"_s)) << asked[1].toStdString();
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));

    // The sender's outcome for the first comes; the others are sent again only on Yes.
    sender.answer(1, "failed:31");
    sender.outcome = [](int) { return QByteArray("done"); };
    asked.clear();
    fax::FolderFaxProgram last({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 2000, &last, true), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith(u"1 件のFAXは、送信先に渡したあと"_s)) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith(u"1 件のFAXは、送信先が送っている最中に取り下げた場合があり"_s)) << asked[1].toStdString();
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(outcomes(job), (QStringList{u"1|1|1|31|1"_s, u"2|0|0|0|4"_s, u"3|0|0|0|5"_s}));
}

// A book copied before the run recorded its request numbers (as a book copied without its journal after a
// kill): the run's letters went to a folder whose sender took them. The copy cannot be told from another book
// made from the same file whose job has the same keys, so it takes nothing of the original's requests: its
// retry asks before writing its letters (No: nothing written, the rows as they were), and asks again at the
// next retry, once the original's outcomes have come, rather than take them.
TEST_F(FaxRunFixture, ACopyWithoutTheRequestNumbersAsksBeforeSendingWhatTheRunHandedOver) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    db::Connection copy(copyOfBook(u"copy.lmdb"_s));
    QTemporaryDir drop;
    TakingSender sender(drop.path());
    fax::FolderFaxProgram first({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
    ASSERT_EQ(outcomesOf(copy, job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));

    const QString why = u"3 件のFAXは、このデータベースと同じ内容の別のファイル（コピーなど）から"_s;
    fax::FolderFaxProgram retry({drop.path(), true, 10});
    EXPECT_EQ(runOn(copy, job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(why)) << asked[0].toStdString();
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(outcomesOf(copy, job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));

    for (int n = 1; n <= 3; ++n) sender.answer(n, n == 2 ? "failed:31" : "done");
    asked.clear();
    fax::FolderFaxProgram later({drop.path(), true, 10});
    EXPECT_EQ(runOn(copy, job, 300, &later, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(why)) << asked[0].toStdString();
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(outcomesOf(copy, job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));
}

// A sender whose clock lags (or that moves its outcome file in with its time kept) stamps each outcome
// earlier than its letter. The outcome is the letter's all the same: the run records it, whether the sender
// took the letter away or left it lying, takes nothing back, and a retry writes nothing again.
TEST_F(FaxRunFixture, OutcomesStampedBeforeTheirLettersAreRecordedAndNothingIsWrittenAgain) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken by the sender" : "left lying");
        const int job = preparedJob();
        QTemporaryDir drop;
        TakingSender sender(drop.path());
        sender.laggingOutcome = [](int n) { return n == 2 ? QByteArray("failed:31") : QByteArray("done"); };
        sender.takes = [taken](int) { return taken; };
        told.clear();
        fax::FolderFaxProgram first({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 1000, &first), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|1|1|31|2"_s, u"3|0|0|0|3"_s}));
        EXPECT_EQ(QDir(drop.path()).entryList({u"fax-*.pdf"_s}, QDir::Files).size(), taken ? 0 : 3);
        fax::FolderFaxProgram retry({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &retry), FaxRun::End::Finished);
        EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
    }
}

// A copy of a book retried after its original settled: taken while its letters awaited their outcomes (its
// rows hold the original's numbers), the copy's rows are settled from what the original recorded, even once
// the sender has cleared its outcome files; nothing is written again and the run says how many rows it
// settled so. Taken before the run stored its numbers, the copy cannot be told from another book made from
// the same file: it takes none of the original's outcomes and asks before writing its letters (No: nothing
// written).
TEST_F(FaxRunFixture, ACopyRetriedAfterItsOriginalSettledTakesTheOriginalsOutcomesOnlyByItsNumbers) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    for (const bool beforeRun : {true, false}) {
        SCOPED_TRACE(beforeRun ? "copied before the run" : "copied while the letters awaited their outcomes");
        const int job = preparedJob();
        std::optional<db::Connection> copy;
        if (beforeRun) copy.emplace(copyOfBook(u"copy.lmdb"_s));
        QTemporaryDir drop;
        TakingSender sender(drop.path());
        sender.afterTaking = [&] {
            if (sender.taken.size() < 3) return;
            if (!copy) copy.emplace(copyOfBook(u"copy.lmdb"_s));
            for (const int n : sender.taken) sender.answer(n, n == 2 ? "failed:31" : "done");
        };
        fax::FolderFaxProgram first({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 5000, &first), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        const QStringList settled{u"1|0|0|0|1"_s, u"2|1|1|31|2"_s, u"3|0|0|0|3"_s};
        ASSERT_EQ(outcomes(job), settled);
        ASSERT_TRUE(copy);
        ASSERT_NE(outcomesOf(*copy, job), settled);
        for (const QString& name : QDir(drop.path()).entryList({u"fax-*"_s}, QDir::Files))
            ASSERT_TRUE(QFile::remove(QDir(drop.path()).filePath(name)));

        told.clear();
        asked.clear();
        fax::FolderFaxProgram retry({drop.path(), true, 10});
        EXPECT_EQ(runOn(*copy, job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
        if (beforeRun) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].startsWith(u"3 件のFAXは、このデータベースと同じ内容の別のファイル"_s)) << asked[0].toStdString();
            EXPECT_EQ(outcomesOf(*copy, job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            EXPECT_EQ(outcomesOf(*copy, job), settled);
            EXPECT_TRUE(told.contains(
                u"3 件のFAXは、このデータベースのファイルに届いていなかった送信結果を、FAXの送信記録から反映しました"_s))
                << told.join(u'\n').toStdString();
        }
        copy.reset();
        QFile::remove(faxlines::Path());
    }
}

// What a settled request came to is kept for the copies of its book as long as a fax server keeps a
// finished job, then forgotten, whichever book it belongs to; an unsettled one stays. A request the book
// settled for good whose outcome was not written beside it gets the book's; one whose row a retry sends
// again is left to be asked after.
TEST_F(FaxRunFixture, SettledRequestsAreForgottenOnlyOnceAFaxServerWouldHaveForgottenThem) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 6; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const faxlines::Job key = faxlines::JobOf(c, job);
    faxlines::Job otherBook = key;
    otherBook.bookMade = u"2001/01/01 00:00:00"_s;
    constexpr int kNotWritten = -1;
    const struct {
        faxlines::Job job;
        int address;
        const char16_t* row;  // STATUS|RETRYABLE|DETAIL_CODE in the book
        int daysAgo;          // settled beside the book that long ago; kNotWritten: no outcome written
        const char* kept;     // what stays of it: its outcome, "-" with none; nullptr: nothing
    } cases[] = {
        {key, 1, u"0|0|0", faxlines::kSettledKeptDays - 1, "0"},
        {key, 2, u"0|0|0", faxlines::kSettledKeptDays + 1, nullptr},
        {otherBook, 3, u"0|0|0", faxlines::kSettledKeptDays + 1, nullptr},
        {otherBook, 4, u"9|0|", kNotWritten, "-"},
        {key, 5, u"1|1|31", kNotWritten, "1"},
        {key, 6, u"1|0|33", kNotWritten, "-"},
    };
    for (const auto& e : cases) {
        const QStringList row = QString::fromUtf16(e.row).split(u'|');
        c.execute(u"UPDATE SENDLOG SET STATUS = ?, RETRYABLE = ?, DETAIL_CODE = ?, FAX_REQUESTNO = ? "
                  u"WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s,
                  {row[0], row[1], row[2], 10 + e.address, job, e.address});
        const std::optional<faxlines::Request> r =
            faxlines::Record(e.job, {e.address, 10 + e.address, u"03-0000-%1"_s.arg(e.address)}, program.lineName);
        ASSERT_TRUE(r);
        if (e.daysAgo != kNotWritten) {
            ASSERT_TRUE(faxlines::RecordOutcome(e.job, *r, true, u"0"_s));
        }
    }
    QList<QJsonObject> entries = jsonlines::read(faxlines::Path()).value_or(QList<QJsonObject>());
    for (QJsonObject& o : entries)
        for (const auto& e : cases)
            if (o[u"address"_s].toInt() == e.address && o.contains(u"settled"_s))
                o[u"settled"_s] = QDateTime::currentDateTimeUtc().addDays(-e.daysAgo).toString(Qt::ISODate);
    ASSERT_TRUE(jsonlines::write(faxlines::Path(), entries));

    faxlines::ForgetSettled(c);
    QStringList kept, expected;
    for (const QJsonObject& o : jsonlines::read(faxlines::Path()).value_or(QList<QJsonObject>()))
        kept << u"%1:%2"_s.arg(o[u"address"_s].toInt()).arg(o.contains(u"outcome"_s) ? o[u"outcome"_s].toString() : u"-"_s);
    for (const auto& e : cases)
        if (e.kept) expected << u"%1:%2"_s.arg(e.address).arg(QString::fromLatin1(e.kept));
    EXPECT_EQ(kept, expected);
}
