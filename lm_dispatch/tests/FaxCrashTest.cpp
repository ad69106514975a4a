#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/FaxRequestTag.h"
#include "lm_dispatch/FaxRun.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/testing/ChildRun.h"
#include "lm_dispatch/tests/FaxFolderJobs.h"
#include "platform/db/Connection.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/PrivateHylafax.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/PrintDocument.h"
#include "platform/files/testing/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct LogRow {
    QString status, retryable, code;
    int requestNo = 0;
};

QMap<int, LogRow> logOf(const QString& book, int job) {
    db::Connection c(book);
    QMap<int, LogRow> out;
    for (db::Recordset rs = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {job}); !rs.eof(); rs.moveNext())
        out.insert(rs.text(u"ADDRESS_NO"_s).toInt(), {rs.text(u"STATUS"_s), rs.text(u"RETRYABLE"_s),
                                                      rs.text(u"DETAIL_CODE"_s), rs.text(u"FAX_REQUESTNO"_s).toInt()});
    return out;
}

// line: the HylaFAX server's port, or a fax folder.
bool runFax(const QString& book, int job, const QString& line, std::optional<int> killAfterMs, QString* error = nullptr,
            int resultTimeoutMs = 120000) {
    return runtesting::runChild(QStringLiteral(LM_FAXRUN_CHILD), {book, QString::number(job), line, QString::number(resultTimeoutMs)},
                                killAfterMs, error);
}
bool runFax(const QString& book, int job, quint16 port, std::optional<int> killAfterMs, QString* error = nullptr,
            int resultTimeoutMs = 120000) {
    return runFax(book, job, QString::number(port), killAfterMs, error, resultTimeoutMs);
}

constexpr int kRows = 4;

// A book "fax.lmdb" in dir with a text fax job to rows addresses, whose numbers end in 3: the modem answers
// "no answer" (31), a failure no retry sends again. The job is prepared at `made` (now by default). Returns
// the job's number; book is the book's connection.
int makeFaxJob(const QTemporaryDir& dir, int rows, QString& book, QDateTime made = QDateTime::currentDateTime()) {
    book = testing_books::makeBook(
        dir, u"fax.lmdb"_s, {testing_books::textField(u"NAME1"_s, u"姓"_s, 60), testing_books::textField(u"FAX1"_s, u"FAX1"_s, 20)});
    db::Connection c(book);
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) VALUES (1, ?, '2026/12/15')"_s,
              {u"{{姓}}様 ご案内"_s});
    db::Transaction t(c);
    const int job = basSqlSendbox::InsertSendbox(c, u"F"_s, u"ご案内"_s, made, rows, 0, 1, u"0"_s, 0);
    for (int no = 1; no <= rows; ++no) {
        const QString fax = u"03-0000-10"_s + QString::number(no) + u"3"_s;
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, FAX1) VALUES (?, ?, ?)"_s, {no, u"宛先%1"_s.arg(no), fax});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/15')"_s, {no});
        basSqlSendlog::InsertSendlog(c, job, no, made, u"宛先%1 "_s.arg(no), fax, u"9"_s,
                                     u"0"_s, QString(), 0);
    }
    t.commit();
    return job;
}

// Waits until the server has ended each job.
void waitForServer(fax::testing::PrivateHylafax& server, const QList<int>& jobs) {
    for (const int id : jobs) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QString state = server.jobParameter(id, u"STATE"_s);
                return state == u"DONE"_s || state == u"FAILED"_s;
            },
            90000))
            << "job " << id;
    }
}

// A fax job run through a private HylaFAX server with a slow modem (3 s a dial) and killed (-9) once its
// requests are out, while the modem is still on the first.
class FaxCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        hylafax.emplace(true, 3000);
        ASSERT_TRUE(hylafax->isRunning()) << hylafax->startError().toStdString();
        job = makeFaxJob(dir, kRows, book);
        beforeRun();
        ASSERT_FALSE(runFax(book, job, hylafax->port(), 5000)) << "the run ended before its kill";
        atKill = logOf(book, job);
    }
    virtual void beforeRun() {}

    std::optional<fax::testing::PrivateHylafax> hylafax;
    QTemporaryDir dir;
    QString book;
    int job = 0;
    QMap<int, LogRow> atKill;
};

}  // namespace

// kill -9 of a fax run while the server still has its jobs queued (the modem takes seconds a dial): the
// retry in a fresh process asks the server after every stored job, leaves the ones it still holds to it
// (shown unsent, out of the retry), sends only what the server never had, and a later retry records the
// server's outcomes. Every number is dialled once in all.
TEST_F(FaxCrashTest, AKilledRunsJobsAreTheServersToFinishAndNoNumberIsDialledTwice) {
    fax::testing::PrivateHylafax& server = *hylafax;
    QMap<int, int> queuedAtKill;  // address → job id the server still held
    for (auto it = atKill.cbegin(); it != atKill.cend(); ++it) {
        if (it->status != u"9"_s || it->requestNo == 0) continue;
        const QString state = server.jobParameter(it->requestNo, u"STATE"_s);
        if (state != u"DONE"_s && state != u"FAILED"_s) queuedAtKill.insert(it.key(), it->requestNo);
    }
    ASSERT_FALSE(queuedAtKill.isEmpty()) << "no job was still queued at the kill";

    // The retry leaves the held jobs to the server.
    QString error;
    EXPECT_TRUE(runFax(book, job, server.port(), std::nullopt, &error)) << error.toStdString();
    const QMap<int, LogRow> afterRetry = logOf(book, job);
    int held = 0;
    for (auto it = queuedAtKill.cbegin(); it != queuedAtKill.cend(); ++it) {
        const LogRow& row = afterRetry[it.key()];
        // Not sent again: the row keeps the server's job, whatever the server has done with it since.
        EXPECT_EQ(row.requestNo, it.value()) << "row " << it.key();
        if (row.status == u"9"_s) {
            ++held;
            EXPECT_EQ(row.retryable, u"1"_s) << "row " << it.key();
            EXPECT_EQ(row.code, u"9"_s) << "row " << it.key();
        }
    }
    EXPECT_GT(held, 0) << "the server finished every job before the retry asked";

    // Once the server is done, the next retry records its outcomes and sends nothing.
    QList<int> ids;
    for (const LogRow& row : afterRetry) ids << row.requestNo;
    waitForServer(server, ids);
    const int lastJob = server.lastJobId();
    EXPECT_TRUE(runFax(book, job, server.port(), std::nullopt, &error)) << error.toStdString();
    EXPECT_EQ(server.lastJobId(), lastJob);
    const QMap<int, LogRow> end = logOf(book, job);
    for (auto it = end.cbegin(); it != end.cend(); ++it) {
        EXPECT_EQ(it->status, u"1"_s) << "row " << it.key();
        EXPECT_EQ(it->retryable, u"1"_s) << "row " << it.key();
        EXPECT_EQ(it->code, u"31"_s) << "row " << it.key();
    }
    const QStringList dialled = server.dialled();
    EXPECT_EQ(dialled.size(), kRows) << dialled.join(u' ').toStdString();
    for (int no = 1; no <= kRows; ++no) {
        const QString tail = u"10"_s + QString::number(no) + u"3"_s;
        EXPECT_EQ(std::count_if(dialled.cbegin(), dialled.cend(), [&](const QString& d) { return d.endsWith(tail); }), 1)
            << tail.toStdString() << " in " << dialled.join(u' ').toStdString();
    }
    db::Connection c(book);
    EXPECT_EQ(c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(), kRows);
}

namespace {

// Where the book of a killed run goes before its retry.
enum class Carried { Stays, Renamed, Moved, Copied, OtherProgramFolder };

class FaxBookCarriedTest : public FaxCrashTest, public ::testing::WithParamInterface<Carried> {};

}  // namespace

// A run killed with jobs queued on the server, the book closed and left where it is, renamed, moved or
// copied (or opened from another program folder), then the line changed to a fax folder and the job retried
// there: no request the server took goes to the folder; only rows never requested do. The line that took
// them follows the book: they wait on the server (unsent, out of the retry), and the run says how many wait
// on which server; from another program folder their line is not known: the
// run asks, and the answer it is given by default (no) keeps them waiting. Back on the server, the retry
// (of the copy and of the original alike) records the server's outcomes and sends nothing: every number is
// dialled once, and once settled the book's entries in fax_lines.jsonl hold only what its requests came to.
TEST_P(FaxBookCarriedTest, TheLineThatTookARequestFollowsTheBook) {
    fax::testing::PrivateHylafax& server = *hylafax;
    QList<int> taken;
    for (auto it = atKill.cbegin(); it != atKill.cend(); ++it)
        if (it->status == u"9"_s && it->requestNo != 0) taken << it.key();
    ASSERT_FALSE(taken.isEmpty()) << "no request was out at the kill";

    QTemporaryDir elsewhere;
    const QString file = dir.filePath(u"fax.lmdb"_s);
    QString openedFile = file;
    { db::Connection closing(book); }  // the book closed whole: nothing left in its -wal
    ASSERT_FALSE(QFile::exists(file + u"-wal"_s));
    switch (GetParam()) {
    case Carried::Renamed: openedFile = dir.filePath(u"renamed.lmdb"_s); break;
    case Carried::Moved: openedFile = QDir(elsewhere.path()).filePath(u"fax.lmdb"_s); break;
    case Carried::Copied: openedFile = QDir(elsewhere.path()).filePath(u"copy.lmdb"_s); break;
    case Carried::Stays:
    case Carried::OtherProgramFolder: break;
    }
    if (GetParam() == Carried::Copied) {
        ASSERT_TRUE(QFile::copy(file, openedFile));
    } else if (openedFile != file) {
        ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(openedFile).constData()), 0);
    }
    ASSERT_TRUE(book.contains(file));
    const QString opened = QString(book).replace(file, openedFile);
    const QByteArray home = qgetenv("LUMARO_HOME");
    if (GetParam() == Carried::OtherProgramFolder)
        qputenv("LUMARO_HOME", QDir(elsewhere.path()).filePath(u"home"_s).toLocal8Bit());

    QTemporaryDir drop;
    {
        db::Connection c(opened);
        db::Connection base;
        fax::FolderFaxProgram folder({drop.path(), false});
        QStringList told, asked;
        FaxRun::Callbacks cb;
        cb.message = [&](const QString& text) { told << text; };
        cb.ask = [&](const QString& text) {
            asked << text;
            return false;
        };
        cb.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
        FaxRun run(c, base, job, folder, cb);
        run.load();
        run.setResultTimeout(10000);
        EXPECT_EQ(run.run(), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        const QString waiting = u"FAXサーバー 127.0.0.1:%1 に依頼した %2 件"_s.arg(server.port()).arg(taken.size());
        if (GetParam() == Carried::OtherProgramFolder) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].startsWith(u"%1 件のFAXは"_s.arg(taken.size()))) << asked[0].toStdString();
            EXPECT_FALSE(told.join(u'\n').contains(waiting));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            EXPECT_TRUE(told.join(u'\n').contains(waiting)) << told.join(u'\n').toStdString();
        }
    }
    if (home.isNull()) qunsetenv("LUMARO_HOME");
    else qputenv("LUMARO_HOME", home);
    const QMap<int, LogRow> afterFolder = logOf(opened, job);
    for (const int no : taken) {
        const LogRow& row = afterFolder[no];
        EXPECT_EQ(row.status, u"9"_s) << "row " << no;
        EXPECT_EQ(row.retryable, u"1"_s) << "row " << no;
        EXPECT_EQ(row.code, u"9"_s) << "row " << no;
        EXPECT_EQ(row.requestNo, atKill[no].requestNo) << "row " << no;
    }
    const QStringList letters = QDir(drop.path()).entryList({u"fax-*.pdf"_s}, QDir::Files);
    EXPECT_EQ(letters.size(), kRows - taken.size()) << letters.join(u' ').toStdString();

    QList<int> ids;
    for (const int no : taken) ids << atKill[no].requestNo;
    waitForServer(server, ids);
    const int lastJob = server.lastJobId();
    QStringList settled{opened};
    if (GetParam() == Carried::Copied) settled << book;
    for (const QString& path : settled) {
        QString error;
        EXPECT_TRUE(runFax(path, job, server.port(), std::nullopt, &error)) << error.toStdString();
        const QMap<int, LogRow> end = logOf(path, job);
        for (const int no : taken) EXPECT_EQ(end[no].code, u"31"_s) << "row " << no << " of " << path.toStdString();
    }
    EXPECT_EQ(server.lastJobId(), lastJob);
    const QStringList dialled = server.dialled();
    EXPECT_EQ(dialled.size(), taken.size()) << dialled.join(u' ').toStdString();
    for (const QString& number : dialled) EXPECT_EQ(dialled.count(number), 1) << number.toStdString();
    // What the book's requests came to stays, for its copies; nothing of it still awaits an outcome.
    db::Connection c(opened);
    const faxlines::Job key = faxlines::JobOf(c, job);
    QHash<QString, bool> outcomeOf;  // each of the book's hand-overs: whether its entries hold its outcome
    for (const QJsonObject& o : jsonlines::read(faxlines::Path()).value_or(QList<QJsonObject>())) {
        if (o[u"made"_s].toString() != key.bookMade || o[u"job"_s].toString() != key.jobMade) continue;
        bool& done = outcomeOf[o[u"hand_over"_s].toString()];
        done = done || o.contains(u"settled"_s);
    }
    EXPECT_GT(outcomeOf.size(), 0);
    for (auto it = outcomeOf.cbegin(); it != outcomeOf.cend(); ++it) EXPECT_TRUE(it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Carried, FaxBookCarriedTest,
                         ::testing::Values(Carried::Stays, Carried::Renamed, Carried::Moved, Carried::Copied,
                                           Carried::OtherProgramFolder),
                         [](const ::testing::TestParamInfo<Carried>& carried) {
                             switch (carried.param) {
                             case Carried::Stays: return std::string("Stays");
                             case Carried::Renamed: return std::string("Renamed");
                             case Carried::Moved: return std::string("Moved");
                             case Carried::Copied: return std::string("Copied");
                             case Carried::OtherProgramFolder: return std::string("OtherProgramFolder");
                             }
                             return std::string();
                         });

namespace {

// A copy of the book taken before the killed run: none of the run's request numbers reached it, as a book
// moved or copied without its journal after a kill.
class FaxCopyBeforeRunTest : public FaxCrashTest {
protected:
    void beforeRun() override {
        const QString file = dir.filePath(u"fax.lmdb"_s);
        ASSERT_TRUE(QFile::copy(file, dir.filePath(u"copy.lmdb"_s)));
        copy = QString(book).replace(file, dir.filePath(u"copy.lmdb"_s));
    }
    QString copy;
};

}  // namespace

// The copy's retry submits nothing the killed run handed over: it cannot be told from another book made
// from the same file, so it takes none of the record's requests, says so and leaves those rows as they were;
// only rows never requested go out. Once the server is done, a later retry still submits none of them: every
// number is dialled once.
TEST_F(FaxCopyBeforeRunTest, ACopyWithoutTheKilledRunsNumbersSubmitsNothingAgain) {
    fax::testing::PrivateHylafax& server = *hylafax;
    QList<int> taken;
    for (auto it = atKill.cbegin(); it != atKill.cend(); ++it)
        if (it->status == u"9"_s && it->requestNo != 0) taken << it.key();
    ASSERT_FALSE(taken.isEmpty()) << "no request was out at the kill";
    for (const LogRow& row : logOf(copy, job)) ASSERT_EQ(row.requestNo, 0);

    const int lastJob = server.lastJobId();
    QString error;
    EXPECT_TRUE(runFax(copy, job, server.port(), std::nullopt, &error)) << error.toStdString();
    EXPECT_EQ(server.lastJobId() - lastJob, kRows - taken.size());
    const QMap<int, LogRow> afterRetry = logOf(copy, job);
    for (const int no : taken) EXPECT_EQ(afterRetry[no].requestNo, 0) << "row " << no;

    QList<int> ids;
    for (const int no : taken) ids << atKill[no].requestNo;
    for (const LogRow& row : afterRetry)
        if (row.requestNo != 0) ids << row.requestNo;
    waitForServer(server, ids);
    EXPECT_TRUE(runFax(copy, job, server.port(), std::nullopt, &error)) << error.toStdString();
    EXPECT_EQ(server.lastJobId() - lastJob, kRows - taken.size());
    const QMap<int, LogRow> end = logOf(copy, job);
    for (auto it = end.cbegin(); it != end.cend(); ++it) {
        if (!taken.contains(it.key())) {
            EXPECT_EQ(it->code, u"31"_s) << "row " << it.key();
        }
    }
    const QStringList dialled = server.dialled();
    EXPECT_EQ(dialled.size(), kRows) << dialled.join(u' ').toStdString();
    for (const QString& number : dialled) EXPECT_EQ(dialled.count(number), 1) << number.toStdString();
}

// A server set up afresh numbers its jobs from 1 again. Book A's rows waited on jobs 1-4 of the server as it
// was; on the fresh one book B faxed the same customers and got jobs 1-4, which have ended ("no answer", a
// failure no retry sends again). A's retry takes nothing from B's jobs: its rows wait, nothing is sent, and
// the run says why; A's own job on the fresh server is settled as before.
TEST(FaxServerAfresh, AnotherBooksJobsUnderTheSameNumbersSettleNothing) {
    using fax::testing::PrivateHylafax;
    if (const QString missing = PrivateHylafax::missingPart(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    PrivateHylafax server(true);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    const QString line = fax::serverLine(u"127.0.0.1"_s, server.port());

    // A (its job prepared the day before): the same customers as B's, and one more whose request A made on
    // the fresh server first. Both books are made today and their jobs are both number 1.
    QTemporaryDir dirA;
    QString bookA;
    const int jobA = makeFaxJob(dirA, kRows + 1, bookA, QDateTime::currentDateTime().addDays(-1));
    db::Connection c(bookA);
    const faxlines::Job key = faxlines::JobOf(c, jobA);
    const auto faxOf = [&](int addressNo) {
        return c.scalar(u"SELECT TO_ADDRESS FROM SENDLOG WHERE ADDRESS_NO = ?"_s, {addressNo}).toString();
    };
    fax::HylaFaxProgram earlier({u"127.0.0.1"_s, server.port(), u"lumaro"_s});
    earlier.open();
    fax::Recipient own;
    own.faxNumber = faxOf(kRows + 1);
    own.name = u"宛先5"_s;
    own.tag = UnnamedFaxRequestTag(key, kRows + 1, own.faxNumber);
    const int ownJob = earlier.request(own);
    print::PrintDocument letter;
    letter.setText(u"宛先5様 ご案内"_s);
    const QString pdf = dirA.filePath(u"own.pdf"_s);
    ASSERT_TRUE(print::writePdf(letter, pdf, nullptr));
    earlier.deliver(ownJob, pdf);

    QTemporaryDir dirB;
    QString bookB;
    const int jobB = makeFaxJob(dirB, kRows, bookB);
    QString error;
    ASSERT_TRUE(runFax(bookB, jobB, server.port(), std::nullopt, &error)) << error.toStdString();
    QList<int> jobsOfB;
    for (const LogRow& row : logOf(bookB, jobB)) jobsOfB << row.requestNo;
    ASSERT_EQ(jobsOfB.size(), kRows);
    waitForServer(server, QList<int>(jobsOfB) << ownJob);
    earlier.close();

    // A's rows wait on the numbers B's jobs now have, each with the line that took it.
    const auto await = [&](int addressNo, int requestNo) {
        ASSERT_TRUE(faxlines::Record(key, {addressNo, requestNo, faxOf(addressNo)}, line));
        c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = ? WHERE ADDRESS_NO = ?"_s, {requestNo, addressNo});
    };
    for (int no = 1; no <= kRows; ++no) await(no, jobsOfB[no - 1]);
    await(kRows + 1, ownJob);
    const int lastJob = server.lastJobId();

    QStringList told;
    {
        db::Connection base;
        fax::HylaFaxProgram program({u"127.0.0.1"_s, server.port(), u"lumaro"_s});
        FaxRun::Callbacks cb;
        cb.message = [&](const QString& text) { told << text; };
        cb.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
        FaxRun run(c, base, jobA, program, cb);
        run.load();
        run.setResultTimeout(10000);
        EXPECT_EQ(run.run(), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    }
    EXPECT_EQ(server.lastJobId(), lastJob);
    const QMap<int, LogRow> rows = logOf(bookA, jobA);
    for (int no = 1; no <= kRows; ++no) {
        EXPECT_EQ(rows[no].status, u"9"_s) << "row " << no;
        EXPECT_EQ(rows[no].retryable, u"1"_s) << "row " << no;
        EXPECT_EQ(rows[no].code, u"9"_s) << "row " << no;
        EXPECT_EQ(rows[no].requestNo, jobsOfB[no - 1]) << "row " << no;
    }
    EXPECT_EQ(rows[kRows + 1].status, u"1"_s);
    EXPECT_EQ(rows[kRows + 1].code, u"31"_s);
    EXPECT_TRUE(told.join(u'\n').contains(u"%1 件のFAXは、FAXサーバーの同じ番号のジョブが別の依頼のもの"_s.arg(kRows)))
        << told.join(u'\n').toStdString();
}

namespace {

// While it lives, the fax runs started are killed (SIGKILL) in the middle of writing the at-th file whose path
// matches pattern, half of it written.
class KillInWrite {
public:
    KillInWrite(const QString& pattern, int at) {
        qputenv("LD_PRELOAD", LM_KILL_IN_WRITE);
        qputenv("LM_KILL_IN_WRITE", pattern.toLocal8Bit());
        qputenv("LM_KILL_IN_WRITE_AT", QByteArray::number(at));
#ifdef LM_ADDRESS_SANITIZER
        // The module comes before the sanitizer's runtime in the child's libraries.
        asanOptions_ = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asanOptions_ + (asanOptions_.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
#endif
    }
    ~KillInWrite() {
        for (const char* name : {"LD_PRELOAD", "LM_KILL_IN_WRITE", "LM_KILL_IN_WRITE_AT"}) qunsetenv(name);
#ifdef LM_ADDRESS_SANITIZER
        qputenv("ASAN_OPTIONS", asanOptions_);
#endif
    }
    KillInWrite(const KillInWrite&) = delete;
    KillInWrite& operator=(const KillInWrite&) = delete;

#ifdef LM_ADDRESS_SANITIZER
private:
    QByteArray asanOptions_;
#endif
};

}  // namespace

// kill -9 of a fax run to a fax folder in the middle of writing the third letter (half of it under its
// temporary name), and of one writing the third letter's sidecar: nothing of that job was handed over. The
// retry removes what the killed run left half written and sends that customer again without a question (a run
// without anyone to ask would leave the row waiting); every customer is faxed once, and the folder holds whole
// jobs only.
TEST(FaxFolderKill, AKillWhileALetterIsHalfWrittenFaxesNobodyTwiceAndTheRetrySendsIt) {
    const struct {
        const char* what;
        QString pattern;
    } cases[] = {
        {"the letter", u"*/fax-*.pdf.??????"_s},
        {"its sidecar", u"*/fax-*.txt.??????"_s},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QTemporaryDir dir;
        // A program folder of the case's own: its record knows no other case's book, made in the same second.
        const QByteArray home = qgetenv("LUMARO_HOME");
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        const auto restoreHome = qScopeGuard([&] {
            if (home.isNull()) qunsetenv("LUMARO_HOME");
            else qputenv("LUMARO_HOME", home);
        });
        QString book;
        const int job = makeFaxJob(dir, kRows, book);
        const QString folder = dir.filePath(u"fax"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            const KillInWrite kill(trial.pattern, 3);
            ASSERT_FALSE(runFax(book, job, folder, std::nullopt)) << "the run was not killed";
        }
        QStringList halves;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (QDir::match(QFileInfo(trial.pattern).fileName(), name)) halves << name;
        ASSERT_EQ(halves.size(), 1) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        const QMap<int, LogRow> atKill = logOf(book, job);
        EXPECT_EQ(atKill[3].status, u"9"_s);
        EXPECT_NE(atKill[3].requestNo, 0);
        EXPECT_EQ(faxfolderjobs::faxedNumbers(folder).size(), 2);

        QString error;
        EXPECT_TRUE(runFax(book, job, folder, std::nullopt, &error)) << error.toStdString();
        QStringList everyone;
        for (const auto& [no, row] : logOf(book, job).asKeyValueRange()) {
            EXPECT_EQ(row.status, u"0"_s) << "row " << no;
            everyone << u"03-0000-10"_s + QString::number(no) + u"3"_s;
        }
        EXPECT_EQ(faxfolderjobs::faxedNumbers(folder), everyone);
        EXPECT_EQ(faxfolderjobs::strays(folder), QStringList());
    }
}
