// The record of the fax lines (fax_lines.jsonl): each hand-over its own request whatever number the line
// gave it, and a record that is cut, half written or no file at all never sends a letter twice.
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "lm_dispatch/tests/TakingSender.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/PrivateHylafax.h"
#include "platform/files/testing/FifoWatchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using fax::testing::ScriptedOutcome;
using When = ScriptedOutcome::When;
using Kind = fax::RequestState::Kind;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void replace(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// A server set up afresh numbers from 1 again. A retry there rightly sends again what it does not know, under
// the numbers the earlier requests had (one of them failed busy, settled; the others taken back as
// unknown); that retry ends before their outcomes. The later requests inherit nothing from the earlier ones
// under the same numbers: the next retry asks after each and sends nothing again.
TEST_F(FaxRunFixture, ALaterRequestUnderAnOldNumberInheritsNothingFromTheOldOne) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    program.script = [](int n, const fax::Recipient&) {
        return n == 1 ? ScriptedOutcome{u"ERROR"_s, u"33"_s} : ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never};
    };
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    ASSERT_EQ(outcomes(job), (QStringList{u"1|1|0|33|1"_s, u"2|9|0||2"_s, u"3|9|0||3"_s}));

    // The server set up afresh: it knows none of them and numbers from 1 again.
    program.nextRequestNo = 1;
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::TimedOut);
    ASSERT_EQ(requests().size(), 6);
    ASSERT_EQ(outcomes(job), (QStringList{u"1|9|0||1"_s, u"2|9|0||2"_s, u"3|9|0||3"_s}));

    program.known = {{1, {Kind::Held, false, {}}}, {2, {Kind::Held, false, {}}}, {3, {Kind::Held, false, {}}}};
    program.calls.clear();
    told.clear();
    EXPECT_EQ(runHeadless(job, 300), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_TRUE(requests().isEmpty()) << requests().join(u'\n').toStdString();
    EXPECT_EQ(program.calls.filter(u"lookUp|"_s).size(), 3);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));
}

// The same on a fax folder set up afresh without its counter: the run's time-out takes the letters back, the
// folder is emptied, a retry told to send them again writes them under the same numbers and the sender takes
// them; that retry ends before their outcomes. The next retry asks before writing any again (No: they wait).
TEST_F(FaxRunFixture, LettersWrittenAgainToAFolderSetUpAfreshAreAskedAboutNotWrittenAThirdTime) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    QTemporaryDir drop;
    TakingSender sender(drop.path());
    sender.takes = [](int) { return false; };
    fax::FolderFaxProgram first({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
    ASSERT_TRUE(told.last().contains(u"送信先から取り下げた 3 件"_s)) << told.last().toStdString();

    ASSERT_NO_FATAL_FAILURE(fax::testing::setUpAfresh(drop.path()));
    sender.takes = [](int) { return true; };
    fax::FolderFaxProgram afresh({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &afresh, true), FaxRun::End::TimedOut);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"3 件のFAXは、送信先が送っている最中に取り下げた場合があり"_s)) << asked[0].toStdString();
    ASSERT_EQ(sender.taken, (QList<int>{1, 2, 3}));
    ASSERT_EQ(outcomes(job), (QStringList{u"1|9|0||1"_s, u"2|9|0||2"_s, u"3|9|0||3"_s}));

    asked.clear();
    fax::FolderFaxProgram retry({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"3 件のFAXは、送信先に渡したあと"_s)) << asked[0].toStdString();
    EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));
}

// Entries an earlier version wrote carry no name of their hand-over: each line entry begins a request, and
// what follows it under the same number belongs to it. A request taken back (or settled) and a later one
// under the same number are two: the later one is neither taken back nor settled.
TEST_F(FaxRunFixture, UnnamedEntriesOfAnEarlierVersionBelongToTheLastRequestBegunUnderTheirNumber) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const faxlines::Job key = faxlines::JobOf(c, job);
    auto entry = [&](int address, const QJsonObject& facts) {
        QJsonObject o{{u"book"_s, key.bookPath}, {u"made"_s, key.bookMade}, {u"job"_s, key.jobMade},
                      {u"sendbox"_s, job}, {u"address"_s, address}, {u"request"_s, 5},
                      {u"fax"_s, u"03-0000-%1"_s.arg(address)}};
        for (auto it = facts.constBegin(); it != facts.constEnd(); ++it) o.insert(it.key(), it.value());
        return o;
    };
    const QJsonObject line{{u"line"_s, program.lineName}};
    const QJsonObject takenBack{{u"taken_back"_s, true}, {u"settled"_s, u"2026-12-01T00:00:00Z"_s}};
    const QJsonObject failed{{u"outcome"_s, u"1"_s}, {u"code"_s, u"33"_s}, {u"settled"_s, u"2026-12-01T00:00:00Z"_s}};
    ASSERT_TRUE(jsonlines::write(faxlines::Path(), {entry(1, line), entry(1, takenBack), entry(2, line), entry(2, failed),
                                                    entry(1, line), entry(2, line), entry(3, line), entry(3, takenBack)}));
    const QList<faxlines::Request> rows{{1, 5, u"03-0000-1"_s}, {2, 5, u"03-0000-2"_s}, {3, 5, u"03-0000-3"_s}};
    const std::optional<QHash<int, faxlines::RowRecord>> records = faxlines::RecordsOf(key, rows);
    ASSERT_TRUE(records);
    for (const int address : {1, 2}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(records->value(address).own);
        EXPECT_FALSE(records->value(address).own->takenBack);
        EXPECT_FALSE(records->value(address).own->settled);
    }
    ASSERT_TRUE(records->value(3).own);
    EXPECT_TRUE(records->value(3).own->takenBack);
}

// A run ended (killed, the power cut) after a letter was handed over but before its mark was written down,
// or with that entry cut off half way: the sender has taken the letter and nothing says whether it went. A
// retry asks before writing it again (No: it waits, nothing written).
TEST_F(FaxRunFixture, ALetterWhoseHandOverWasNotWrittenDownIsAskedAboutNotWrittenAgain) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    // The run's entries as a kill leaves them: each request's entry, then its mark's, if written.
    const auto isMark = [](const QJsonObject& o) { return o.contains(u"mark"_s); };
    const struct {
        const char* what;
        std::function<QByteArray(const QList<QJsonObject>&)> cut;  // the record a killed run leaves
        QStringList questions;                                     // how each question the retry asks begins
    } cases[] = {
        {"no mark written",
         [&](const QList<QJsonObject>& entries) {
             QByteArray kept;
             for (const QJsonObject& o : entries)
                 if (!isMark(o)) kept += jsonlines::line(o);
             return kept;
         },
         {u"3 件のFAXは、送信先に渡したかどうかの記録がなく"_s}},
        {"the last mark cut half way",
         [&](const QList<QJsonObject>& entries) {
             QByteArray kept;
             for (const QJsonObject& o : entries.first(entries.size() - 1)) kept += jsonlines::line(o);
             const QByteArray mark = jsonlines::line(entries.last());
             kept += mark.left(mark.size() / 2);
             return kept;
         },
         {u"2 件のFAXは、送信先に渡したあと"_s, u"1 件のFAXは、送信先に渡したかどうかの記録がなく"_s}},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QFile::remove(faxlines::Path());
        const int job = preparedJob();
        QTemporaryDir drop;
        TakingSender sender(drop.path());
        fax::FolderFaxProgram first({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &first), FaxRun::End::TimedOut);
        ASSERT_EQ(sender.taken, (QList<int>{1, 2, 3}));
        const QList<QJsonObject> entries = jsonlines::read(faxlines::Path()).value_or(QList<QJsonObject>());
        ASSERT_EQ(entries.size(), 6);
        for (qsizetype i = 0; i < entries.size(); ++i) ASSERT_EQ(isMark(entries[i]), i % 2 == 1) << i;
        replace(faxlines::Path(), trial.cut(entries));

        asked.clear();
        fax::FolderFaxProgram retry({drop.path(), true, 10});
        EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        ASSERT_EQ(asked.size(), trial.questions.size()) << asked.join(u'\n').toStdString();
        for (qsizetype i = 0; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i].startsWith(trial.questions[i])) << asked[i].toStdString();
        EXPECT_EQ(sender.seen, (QList<int>{1, 2, 3}));
        EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|9|1|9|2"_s, u"3|9|1|9|3"_s}));
    }
}

// A power cut mid-append leaves half a line at the end of the record: the next entry starts a line of its
// own, so the request it records is known (and the half line stays unread).
TEST_F(FaxRunFixture, AnEntryAfterAHalfWrittenLineStartsALineOfItsOwn) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const faxlines::Job key = faxlines::JobOf(c, job);
    replace(faxlines::Path(), "{\"book\":\"/old/book.lmdb\",\"made\":\"2026/");
    const std::optional<faxlines::Request> recorded = faxlines::Record(key, {1, 7, u"03-0000-1"_s}, program.lineName);
    ASSERT_TRUE(recorded);
    const std::optional<QHash<int, faxlines::RowRecord>> records = faxlines::RecordsOf(key, {{1, 7, u"03-0000-1"_s}});
    ASSERT_TRUE(records);
    ASSERT_TRUE(records->value(1).own);
    EXPECT_EQ(records->value(1).own->line, program.lineName);
    EXPECT_EQ(contents(faxlines::Path()).count('\n'), 2);
}

// The record, or the kept results, replaced by something that is no file to read whole: a FIFO (never
// waited on), a link to /dev/zero (never followed), a sparse file beyond the bound (never read). A fax run
// says so, naming the file, and sends nothing, every row as it was; the file is left in place. Kept results
// are neither read nor written over.
TEST_F(FaxRunFixture, ARecordThatIsNoFileToReadStopsTheRunNamingItAndSendsNothing) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const QStringList files{faxlines::Path(), pendingresults::PendingResultsPath()};
    // Whatever fails, nothing is left in the program folder for the next test to open.
    const auto cleanUp = qScopeGuard([&] {
        for (const QString& path : files) QFile::remove(path);
    });
    const struct {
        const char* what;
        std::function<bool(const QString& path)> plant;
    } cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(u"/dev/zero"_s, path); }},
        {"beyond the bound",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(jsonlines::kMaxBytes + 1);
         }},
    };
    auto kind = [](const QString& path) {
        const QFileInfo f(path);
        return u"%1 %2 %3"_s.arg(f.isSymLink()).arg(f.isFile()).arg(f.isSymLink() ? 0 : f.size());
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QStringList planted;
        for (const QString& path : files) {
            QFile::remove(path);
            ASSERT_TRUE(trial.plant(path));
            planted << kind(path);
        }
        const files::testing::FifoWatchdog watchdog(files);
        const int job = preparedJob();
        const QStringList before = outcomes(job);
        told.clear();
        program.calls.clear();
        EXPECT_EQ(runHeadless(job, 300), FaxRun::End::NotSent);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(u"FAXの送信記録を読めないため、送信を中止しました\n"_s + faxlines::Path()))
            << told[0].toStdString();
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_EQ(outcomes(job), before);

        EXPECT_FALSE(pendingresults::Keep(c.dataSource(), job, 1, u"0"_s, QString()));
        EXPECT_EQ(pendingresults::Apply(c), 0);
        EXPECT_FALSE(watchdog.fired());
        QStringList left;
        for (const QString& path : files) left << kind(path);
        EXPECT_EQ(left, planted);
    }
}

// Outcomes that do not come before the time-out on a HylaFAX server: closing calls the jobs off on the
// server (it shows them aborted by request), and the run says so rather than that they may still be
// sending. The retry asks the server and sends them again.
TEST_F(FaxRunFixture, TheTimeOutSaysTheServerJobsWereCalledOff) {
    if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    fax::testing::PrivateHylafax server(true, 5000);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    content(u"x"_s, QVariant());
    for (int no = 5; no <= 6; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    fax::HylaFaxSettings settings{u"127.0.0.1"_s, server.port(), u"lumaro"_s};
    settings.pollIntervalMs = 200;
    {
        fax::HylaFaxProgram hylafax(settings);
        EXPECT_EQ(runHeadless(job, 1500, &hylafax), FaxRun::End::TimedOut) << told.join(u'\n').toStdString();
    }
    ASSERT_FALSE(told.isEmpty());
    EXPECT_FALSE(told.last().contains(u"まだ送っている場合がある"_s)) << told.last().toStdString();
    EXPECT_TRUE(told.last().contains(u"FAXサーバーで取り消した 2 件は"_s)) << told.last().toStdString();
    const QStringList rows = outcomes(job);
    ASSERT_EQ(rows.size(), 2);
    const int first = rows[0].section(u'|', 4).toInt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.jobParameter(first, u"STATE"_s) == u"FAILED"_s; }, 10000));
    EXPECT_TRUE(server.jobParameter(first, u"STATUS"_s).contains(u"aborted by request"_s))
        << server.jobParameter(first, u"STATUS"_s).toStdString();
}
