// A fax request is known by what only it has: a folder's files under its own name, the book's file it was
// made from. A number that comes round again, a share connected late, another book made from the same file
// settles and takes back nothing of it; an outcome written after a take-back settles its letter; the record
// of the lines never stops faxing for its own size, and a disk that cannot take it is named as the reason.
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "lm_dispatch/tests/TakingSender.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/files/testing/SmallDisk.h"
#include "platform/forms/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>


using fax::testing::ScriptedOutcome;
using When = ScriptedOutcome::When;

namespace {

const QString kAskedTaken = u"3 件のFAXは、送信先に渡したあと送信結果が届いていないため再送していません"_s;

// Another book's job of rows to the numbers faxes, numbered by the folder as it stands: its letters written
// there by a program of its own (with that book's tags), which the caller keeps running.
std::unique_ptr<fax::FolderFaxProgram> anotherBooksJob(const QString& folder, const QStringList& faxes) {
    auto program = std::make_unique<fax::FolderFaxProgram>(fax::FolderFaxSettings{folder, true, 10});
    fax::FolderFaxProgram& other = *program;
    other.open();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"letter.pdf"_s);
    JobFixture::writeBytes(pdf, "%PDF-1.4\n");
    int i = 0;
    for (const QString& number : faxes) {
        fax::Recipient r;
        r.faxNumber = number;
        r.name = u"別の宛先"_s;
        r.tag = u"LMother%1"_s.arg(++i);
        other.deliver(other.request(r), pdf);
    }
    return program;
}

}  // namespace

// Book A's letters were taken by the folder's sender and the run ended before their outcomes; the folder was
// then set up afresh and another book's job numbered 1-3 there, its letters lying there (to other numbers)
// or taken and answered (to the same customers). A's retry takes none of them for its own: it asks before
// writing its letters again (No: they wait, nothing written, nothing recorded sent).
TEST_F(FaxRunFixture, AnotherJobUnderTheSameNumbersInAFolderSetUpAfreshSettlesAndTakesBackNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const QStringList ours{u"03-0000-1"_s, u"03-0000-2"_s, u"03-0000-3"_s};
    const struct {
        const char* what;
        QStringList faxes;      // the other job's numbers
        bool answered;          // the other job's letters taken and answered done
    } cases[] = {
        {"its letters lying there", {u"06-1111-1"_s, u"06-1111-2"_s, u"06-1111-3"_s}, false},
        {"its outcomes written", ours, true},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QFile::remove(faxlines::Path());
        const int job = preparedJob();
        QTemporaryDir drop;
        {
            TakingSender sender(drop.path());
            fax::FolderFaxProgram first({drop.path(), true, 10});
            EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
            ASSERT_EQ(sender.taken, (QList<int>{1, 2, 3}));
        }
        ASSERT_NO_FATAL_FAILURE(fax::testing::setUpAfresh(drop.path()));
        const auto other = anotherBooksJob(drop.path(), trial.faxes);
        TakingSender sender(drop.path());
        sender.takes = [&](int) { return trial.answered; };
        sender.outcome = [&](int) { return trial.answered ? QByteArray("done") : QByteArray(); };
        QTest::qWait(100);
        ASSERT_EQ(sender.seen, (QList<int>{1, 2, 3}));

        asked.clear();
        told.clear();
        fax::FolderFaxProgram retry({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        ASSERT_EQ(asked.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].startsWith(kAskedTaken)) << asked[0].toStdString();
        EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3})) << "a letter was written again";
        EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));
    }
}

// A folder on a share that was not connected when the run started: the letters went to the folder beneath,
// and the share, connected while the run waits, holds an earlier job's outcomes under the same numbers. The
// run records none of them: it waits, then says the letters wait; the retry asks before writing them again.
TEST_F(FaxRunFixture, OutcomesOfAShareConnectedLateSettleNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    QTemporaryDir parent;
    const QString folder = parent.filePath(u"share"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The share as it is on its server: an earlier job's outcomes, all sent.
    const QString share = parent.filePath(u"server"_s);
    ASSERT_TRUE(QDir().mkpath(share));
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(fax::testing::writeEarlierJobFile(QDir(share).filePath(u"fax-%1.done"_s.arg(n)), {}));
    fax::FolderFaxProgram first({folder, true, 10});
    bool connected = false;
    FaxRun::Callbacks cb;
    cb.message = [this](const QString& text) { told << text; };
    cb.serve = [&](int maxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1));
        if (connected || QDir(folder).entryList({u"fax-*.txt"_s}, QDir::Files).size() < 3) return;
        // The share connected in the folder's place: what lay beneath is out of sight.
        ASSERT_TRUE(QDir().rename(folder, parent.filePath(u"beneath"_s)));
        ASSERT_TRUE(QDir().rename(share, folder));
        connected = true;
    };
    {
        FaxRun run(c, base, job, first, cb);
        run.load();
        run.setResultTimeout(500);
        EXPECT_EQ(run.run(), FaxRun::End::TimedOut) << told.join(u'\n').toStdString();
    }
    ASSERT_TRUE(connected);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|0||1"_s, u"2|9|0||2"_s, u"3|9|0||3"_s}));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains(u"結果の届いていない 3 件は送信先に渡してあり"_s)) << told.last().toStdString();

    asked.clear();
    fax::FolderFaxProgram retry({folder, true, 10});
    EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(kAskedTaken)) << asked[0].toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));
    EXPECT_TRUE(QDir(folder).entryList({u"fax-*.pdf"_s}, QDir::Files).isEmpty());
}

// A sender that sends each letter where it lies and writes its outcome once the fax is through: the run's
// time-out (or 中止) takes the letters back while it may be sending them, and says they may still go. Those
// whose outcome the sender then writes are settled by it at the retry; the one without is asked about (No:
// it waits, nothing written) at every retry until its outcome comes (then settled by it) or a Yes sends it.
TEST_F(FaxRunFixture, ALetterTakenBackIsAskedAboutUntilItsOutcomeComes) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const QString mayGo =
        u"送信先が送っている最中だった場合はそのまま送られます。再送では、その送信結果が届いていれば記録し、"
        u"届いていなければ送り直すかどうかを尋ねます。"_s;
    const QString question = u"1 件のFAXは、送信先が送っている最中に取り下げた場合があり、その送信結果が届いていないため再送していません"_s;
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "中止, then its outcome" : "time-out, then Yes");
        QFile::remove(faxlines::Path());
        const int job = preparedJob();
        QTemporaryDir drop;
        TakingSender sender(drop.path());
        sender.takes = [](int) { return false; };
        told.clear();
        fax::FolderFaxProgram first({drop.path(), true, 10});
        if (stopped) {
            FaxRun* running = nullptr;
            FaxRun::Callbacks cb;
            cb.message = [this](const QString& text) { told << text; };
            cb.serve = [&](int maxMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1));
                if (sender.seen.size() == 3) running->stop();
            };
            FaxRun run(c, base, job, first, cb);
            running = &run;
            run.load();
            run.setResultTimeout(5000);
            EXPECT_EQ(run.run(), FaxRun::End::Stopped);
            ASSERT_FALSE(told.isEmpty());
            EXPECT_EQ(told.last(), u"中止したため、送信先から取り下げた 3 件は、"_s + mayGo);
        } else {
            EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
            ASSERT_FALSE(told.isEmpty());
            EXPECT_TRUE(told.last().endsWith(u"送信先から取り下げた 3 件は、"_s + mayGo)) << told.last().toStdString();
        }
        ASSERT_EQ(sender.seen, (QList<int>{1, 2, 3}));
        EXPECT_TRUE(QDir(drop.path()).entryList({u"fax-*.pdf"_s}, QDir::Files).isEmpty());

        // The sender had the first two in hand: they went through. The third's outcome has not come.
        sender.answer(1, "done");
        sender.answer(2, "failed:31");
        asked.clear();
        told.clear();
        fax::FolderFaxProgram retry({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].startsWith(question)) << asked[0].toStdString();
        EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
        EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|1|1|31|2"_s, u"3|9|1|9|3"_s}));

        asked.clear();
        if (stopped) sender.answer(3, "done");
        fax::FolderFaxProgram again({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &again, true), stopped ? FaxRun::End::Finished : FaxRun::End::TimedOut)
            << told.join(u'\n').toStdString();
        if (stopped) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
            EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|1|1|31|2"_s, u"3|0|0|0|3"_s}));
        } else {
            ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
            EXPECT_TRUE(asked[0].startsWith(question)) << asked[0].toStdString();
            EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3, 4}));
            EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|1|1|31|2"_s, u"3|9|0||4"_s}));
        }
    }
}

// Two books made from one file (a copy keeps the creation date), their jobs prepared in the same second
// with the same numbers: one book's run settled its rows; the other's run takes nothing from it. It asks
// before sending (its file is not the one the record names): No leaves its rows as they were, nothing
// recorded sent, and the next run asks again; Yes writes its letters.
TEST_F(FaxRunFixture, AnotherBookFromTheSameFileTakesNoOutcomeOfTheOthersJob) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    // The other book: the same job of the same second, its own file.
    db::Connection other(copyOfBook(u"other.lmdb"_s));
    QTemporaryDir drop;
    TakingSender sender(drop.path());
    sender.outcome = [](int) { return QByteArray("done"); };
    fax::FolderFaxProgram first({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 5000, &first), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s, u"3|0|0|0|3"_s}));

    told.clear();
    fax::FolderFaxProgram asking({drop.path(), true, 10});
    EXPECT_EQ(runOn(other, job, 300, &asking, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"3 件のFAXは、このデータベースと同じ内容の別のファイル"_s)) << asked[0].toStdString();
    EXPECT_FALSE(told.join(u'\n').contains(u"反映しました"_s)) << told.join(u'\n').toStdString();
    EXPECT_EQ(outcomesOf(other, job), (QStringList{u"1|9|0||0"_s, u"2|9|0||0"_s, u"3|9|0||0"_s}));
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));

    asked.clear();
    fax::FolderFaxProgram sending({drop.path(), true, 10});
    EXPECT_EQ(runOn(other, job, 5000, &sending, true), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(outcomesOf(other, job), (QStringList{u"1|0|0|0|4"_s, u"2|0|0|0|5"_s, u"3|0|0|0|6"_s}));
}

// The record of the lines near its read bound with the settled requests of the last weeks (an office faxing
// every day) and one request of another book still awaiting its outcome: a run's entries never take it past
// the bound. It is tidied before it fills, the longest settled forgotten first, the awaited one kept, and
// every later run reads it.
TEST_F(FaxRunFixture, TheRecordOfTheLinesNeverStopsFaxingForItsOwnSize) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    const QString old = QDateTime::currentDateTimeUtc().addDays(-30).toString(Qt::ISODate);
    const QString recent = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
    QByteArray bytes = otherBooksEntry(1, QString());
    const qint64 target = jsonlines::kMaxBytes - 600;
    for (int address = 2; bytes.size() < target; ++address) {
        const QByteArray line = otherBooksEntry(address, bytes.size() < target * 2 / 5 ? old : recent);
        if (bytes.size() + line.size() > target) break;
        bytes += line;
    }
    {
        QFile f(faxlines::Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const int job = preparedJob();
    EXPECT_EQ(runHeadless(job, 1000), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_LE(QFileInfo(faxlines::Path()).size(), faxlines::kTidyToBytes + 4096);
    const std::optional<QList<QJsonObject>> kept = jsonlines::read(faxlines::Path());
    ASSERT_TRUE(kept);
    int awaited = 0, oldKept = 0, recentKept = 0;
    for (const QJsonObject& o : *kept) {
        if (o[u"sendbox"_s].toInt() != 7) continue;
        if (!o.contains(u"settled"_s)) ++awaited;
        else if (o[u"settled"_s].toString() == old) ++oldKept;
        else ++recentKept;
    }
    EXPECT_EQ(awaited, 1);
    EXPECT_EQ(oldKept, 0);
    EXPECT_GT(recentKept, 0);

    const int next = preparedJob();
    told.clear();
    program.calls.clear();
    EXPECT_EQ(runHeadless(next, 1000), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_EQ(requests().size(), 3);
}

// A full disk under the program folder: the run stops before any letter, saying why the record of the lines
// cannot be written.
TEST_F(FaxRunFixture, AFullDiskIsNamedAsWhyTheLineCannotBeRecorded) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const auto home = programFolderAt(disk.path());
    ASSERT_TRUE(disk.fill(0));
    told.clear();
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::NotSent);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), u"FAXの送信先を記録できないため、送信を中止しました\n%1（ディスクの空きが足りません）"_s.arg(faxlines::Path()));
    EXPECT_TRUE(program.delivered.isEmpty());
    EXPECT_EQ(outcomes(job), QStringList{u"1|9|0||0"_s});
}

// The record as near its read bound as another book's requests awaiting their outcomes take it: nothing there
// may be forgotten, so the run stops before any letter, saying why, and the record stays readable whole.
TEST_F(FaxRunFixture, ARecordFullOfAwaitedRequestsStopsTheRunBeforeAnyLetterSayingWhy) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    QByteArray bytes;
    for (int address = 1;; ++address) {
        const QByteArray line = otherBooksEntry(address, QString());
        if (bytes.size() + line.size() > jsonlines::kMaxBytes - 100) break;
        bytes += line;
    }
    {
        QFile f(faxlines::Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const int job = preparedJob();
    told.clear();
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::NotSent);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().startsWith(u"FAXの送信先を記録できないため、送信を中止しました\n%1（送信結果を待っているFAXが多すぎるため"_s
                                           .arg(faxlines::Path())))
        << told.last().toStdString();
    EXPECT_TRUE(program.delivered.isEmpty());
    EXPECT_EQ(outcomes(job), QStringList{u"1|9|0||0"_s});
    EXPECT_LE(QFileInfo(faxlines::Path()).size(), jsonlines::kMaxBytes);
    EXPECT_TRUE(jsonlines::read(faxlines::Path()));
}
