// What the record of the fax lines (fax_lines.jsonl) keeps: a tidy the disk cannot take leaves it whole and
// is said; a record kept large by awaited requests is not read again at every entry, holds the run's window
// at no step and is not written again at the run's end when nothing in it is forgotten; a stop calls the
// closing tidy off; a tidy keeps what the job's run recorded; another book's requests are never this book's to
// settle or forget; a request an earlier version made without a tag is looked up as that version named it; a
// record beyond the read bound says how to set it aside.
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/files/testing/SmallDisk.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record's file on its disk: a tidy puts a new one in its place.
ino_t recordIdentity() {
    struct stat st {};
    return ::stat(QFile::encodeName(faxlines::Path()).constData(), &st) == 0 ? st.st_ino : 0;
}

// Other books' awaited requests, about bytes of them.
QByteArray awaitedOfOtherBooks(qint64 bytes, int firstAddress = 1) {
    QByteArray record;
    for (int address = firstAddress; record.size() < bytes; ++address)
        record += FaxRunFixture::otherBooksEntry(address, QString());
    return record;
}

// The record as it stands on its disk: which file, when it was last written, its bytes.
struct RecordState {
    ino_t inode = 0;
    timespec modified{};
    QByteArray bytes;
    bool operator==(const RecordState& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               bytes == o.bytes;
    }
};
RecordState recordState() {
    struct stat st {};
    if (::stat(QFile::encodeName(faxlines::Path()).constData(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim, contents(faxlines::Path())};
}

// How long the window's event loop went without turning while a fax window ran: a timer ticking every 10 ms
// notes the longest gap between its ticks, the window's own closing included, and the test's step (looked at
// each tick, its own time not counted). Far below a second unless something holds the window: reading or
// writing a record of tens of MB on the window's thread takes seconds.
struct Watch {
    qint64 longestGapMs = 0;
    void watch(frmExecutingFax* w, const std::function<void(frmExecutingFax*)>& step) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
            if (step) step(w);
            sinceTick.restart();
        });
        ticks.start(10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 180000));
        longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    }
};
constexpr qint64 kServedWithinMs = 1000;

// Each of the rows' requests is still in the record with its outcome (and its hand-over mark "mark-<n>").
void expectSettled(const faxlines::Job& key, const QList<faxlines::Request>& rows, bool marked) {
    const std::optional<QHash<int, faxlines::RowRecord>> records = faxlines::RecordsOf(key, rows);
    ASSERT_TRUE(records);
    for (const faxlines::Request& row : rows) {
        SCOPED_TRACE(row.addressNo);
        const std::optional<faxlines::Recorded> own = records->value(row.addressNo).own;
        ASSERT_TRUE(own);
        EXPECT_TRUE(own->settled);
        if (marked) {
            EXPECT_EQ(own->mark, u"mark-%1"_s.arg(row.addressNo));
        }
    }
}

}  // namespace

// The run's closing tidy meets a full disk, or one with a page left (the run's own entries went in before it
// filled): the record stays whole, other books' awaited requests and the run's entries in it, and the run says
// it could not be tidied, naming the file and why. So it does whether the tidy writes the record again (a
// request settled long ago is forgotten) or, with nothing to forget, only appends what the book adds to it (an
// outcome of an earlier job that the record lacks): an append the disk cuts off part way is cut back.
TEST_F(FaxRunFixture, ATidyTheDiskCannotTakeLeavesTheRecordWholeAndSaysSo) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    files::testing::SmallDisk disk(4 << 20);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const auto home = programFolderAt(disk.path());
    const QString longAgo = QDateTime::currentDateTimeUtc().addDays(-faxlines::kSettledKeptDays - 1).toString(Qt::ISODate);
    const struct {
        const char* what;
        bool forgets;     // else an earlier job's outcome is appended
        qint64 leaving;   // free on the disk once the run's last outcome is in (a page: the lock's)
    } cases[] = {
        {"written again, the disk full", true, 0},
        {"written again, a page left", true, 4096},
        {"appended to, a page left, cut off part way", false, 4096},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        disk.empty();
        // Small enough to sit in a writer's buffer until it is closed, where a failed write goes unseen.
        writeBytes(faxlines::Path(), awaitedOfOtherBooks(10 * 1024) + (trial.forgets ? otherBooksEntry(9999999, longAgo) : QByteArray()));
        if (!trial.forgets) {
            // An earlier job's request, settled in the book, whose outcome the record never got.
            const int earlier = preparedJob();
            ASSERT_TRUE(faxlines::Record(faxlines::JobOf(c, earlier), {1, 41, u"03-0000-1"_s}, program.lineName));
            basSqlSendlog::UpdateSendlogRequestNo(c, earlier, 1, 41);
            basSqlSendlog::UpdateSendLogFaxStatus2(c, earlier, 1, u"0"_s, u"0"_s);
        }
        const int job = preparedJob();
        FaxRun::Callbacks cb;
        told.clear();
        cb.message = [this](const QString& text) { told << text; };
        cb.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
        QByteArray atLastOutcome;
        cb.progress = [&](int counted, int, int, int total) {
            if (counted != total) return;
            if (!trial.forgets) {
                // Blank lines (passed over by every reader) leave the record's last page less room than the
                // outcome takes: the append gets part of its way before the disk refuses the rest.
                QFile f(faxlines::Path());
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write(QByteArray(4096 - 64 - f.size() % 4096 + (f.size() % 4096 > 4096 - 64 ? 4096 : 0), '\n'));
            }
            atLastOutcome = contents(faxlines::Path());
            ASSERT_TRUE(disk.fill(trial.leaving));
        };
        FaxRun run(c, base, job, program, cb);
        run.load();
        run.setResultTimeout(5000);
        EXPECT_EQ(run.run(), FaxRun::End::Finished) << told.join(u'\n').toStdString();
        EXPECT_EQ(outcomes(job).size(), 2);
        for (const QString& row : outcomes(job)) EXPECT_EQ(row.section(u'|', 1, 3), u"0|0|0"_s) << row.toStdString();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last(), u"FAXの送信記録を整理できませんでした（記録は元のまま残っています）\n%1（ディスクの空きが足りません）"_s
                                   .arg(faxlines::Path()));
        const QByteArray after = contents(faxlines::Path());
        EXPECT_TRUE(after == atLastOutcome) << after.size() << " bytes, " << atLastOutcome.size() << " at the last outcome";
        QList<faxlines::Request> rows;
        for (const QString& row : outcomes(job)) rows.append({row.section(u'|', 0, 0).toInt(), row.section(u'|', 4).toInt(), u"03-0000-%1"_s.arg(row.section(u'|', 0, 0))});
        expectSettled(faxlines::JobOf(c, job), rows, false);
        EXPECT_EQ(QDir(disk.path()).entryList({u"fax_lines*"_s}, QDir::Files | QDir::Hidden), QStringList{u"fax_lines.jsonl"_s});
    }
}

// A record kept above the tidying size by other books' requests awaiting their outcomes (nothing there may
// be forgotten): it is tidied at the first entry, not again at each one (reading it whole each time held
// every row up for seconds), and every entry of the run stays, outcomes included.
TEST_F(FaxRunFixture, ARecordKeptLargeByAwaitedRequestsIsNotTidiedAgainAtEveryEntry) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    writeBytes(faxlines::Path(), awaitedOfOtherBooks(faxlines::kTidyAtBytes + (1 << 20)));
    const faxlines::Job key = faxlines::JobOf(c, job);
    QList<faxlines::Request> rows;
    int tidied = 0;
    ino_t identity = recordIdentity();
    const auto count = [&] {
        if (recordIdentity() != identity) ++tidied;
        identity = recordIdentity();
    };
    for (int no = 1; no <= 5; ++no) {
        const std::optional<faxlines::Request> r = faxlines::Record(key, {no, no, u"03-0000-%1"_s.arg(no)}, program.lineName);
        ASSERT_TRUE(r);
        count();
        ASSERT_TRUE(faxlines::RecordHandOver(key, *r, u"mark-%1"_s.arg(no)));
        count();
        ASSERT_TRUE(faxlines::RecordOutcome(key, *r, true, u"0"_s));
        count();
        rows << *r;
    }
    EXPECT_EQ(tidied, 1);
    expectSettled(key, rows, true);
}

// A tidy that must forget settled requests to bring the record down forgets other books' (the longest
// settled first), never the outcomes the job's run has just recorded.
TEST_F(FaxRunFixture, ATidyKeepsWhatTheJobsRunHasJustRecorded) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    const faxlines::Job key = faxlines::JobOf(c, job);
    QList<faxlines::Request> rows;
    for (int no = 1; no <= 5; ++no) {
        const std::optional<faxlines::Request> r = faxlines::Record(key, {no, no, u"03-0000-%1"_s.arg(no)}, program.lineName);
        ASSERT_TRUE(r);
        ASSERT_TRUE(faxlines::RecordOutcome(key, *r, true, u"0"_s));
        rows << *r;
    }
    // Meanwhile other books filled it: requests still awaited, and many settled a while ago.
    QByteArray others = awaitedOfOtherBooks(faxlines::kTidyToBytes + (4 << 20));
    const QString weekAgo = QDateTime::currentDateTimeUtc().addDays(-7).toString(Qt::ISODate);
    for (int address = 1000000; others.size() < faxlines::kTidyAtBytes + (1 << 20); ++address)
        others += otherBooksEntry(address, weekAgo);
    {
        QFile f(faxlines::Path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(others), others.size());
    }
    const std::optional<faxlines::Request> next = faxlines::Record(key, {1, 6, u"03-0000-1"_s}, program.lineName);
    ASSERT_TRUE(next);
    EXPECT_LT(QFileInfo(faxlines::Path()).size(), faxlines::kTidyAtBytes);
    expectSettled(key, rows, false);
}

// Two books made from one file (a copy keeps the creation date), their jobs prepared in the same second with
// the same request numbers: one book's rows settled, the other's awaiting. The first book's tidy neither
// gives the other's requests its outcomes nor forgets them, whichever was recorded first, and whether or
// not the other book has been moved since: the other book's retry still finds each of its own.
TEST_F(FaxRunFixture, AnotherBooksRequestsAreNeitherSettledNorForgottenByThisBooksTidy) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const struct {
        const char* what;
        bool otherFirst;  // the other book's requests recorded before this one's
        bool otherMoved;  // the other book's file moved since its run
    } cases[] = {
        {"this book's recorded last, the other moved since", true, true},
        {"the other's recorded last, in place", false, false},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QFile::remove(faxlines::Path());
        c.execute(u"UPDATE SENDLOG SET STATUS = '9', RETRYABLE = '0', DETAIL_CODE = NULL, FAX_REQUESTNO = 0"_s);
        QString otherBook = copyOfBook(u"other.lmdb"_s);
        const QString otherFile = dir.filePath(u"other.lmdb"_s);
        auto record = [&](db::Connection& on, const QString& tagged) {
            for (int no = 1; no <= 3; ++no) {
                ASSERT_TRUE(faxlines::Record(faxlines::JobOf(on, job), {no, no, u"03-0000-%1"_s.arg(no), {}, tagged.arg(no)},
                                             program.lineName));
                basSqlSendlog::UpdateSendlogRequestNo(on, job, no, no);
            }
        };
        {
            db::Connection other(otherBook);
            const QString first = trial.otherFirst ? u"LMother%1"_s : u"LMthis%1"_s;
            const QString last = trial.otherFirst ? u"LMthis%1"_s : u"LMother%1"_s;
            ASSERT_NO_FATAL_FAILURE(record(trial.otherFirst ? other : c, first));
            ASSERT_NO_FATAL_FAILURE(record(trial.otherFirst ? c : other, last));
        }
        for (int no = 1; no <= 3; ++no) basSqlSendlog::UpdateSendLogFaxStatus2(c, job, no, u"0"_s, u"0"_s);
        if (trial.otherMoved) {
            const QString moved = dir.filePath(u"moved.lmdb"_s);
            QFile::remove(moved);
            ASSERT_TRUE(QFile::rename(otherFile, moved));
            QFile::rename(otherFile + u"-wal"_s, moved + u"-wal"_s);
            otherBook.replace(otherFile, moved);
        }
        ASSERT_TRUE(faxlines::ForgetSettled(c));

        db::Connection other(otherBook);
        const QList<faxlines::Request> rows{{1, 1, u"03-0000-1"_s}, {2, 2, u"03-0000-2"_s}, {3, 3, u"03-0000-3"_s}};
        const std::optional<QHash<int, faxlines::RowRecord>> records = faxlines::RecordsOf(faxlines::JobOf(other, job), rows);
        ASSERT_TRUE(records);
        for (int no = 1; no <= 3; ++no) {
            SCOPED_TRACE(no);
            const std::optional<faxlines::Recorded> own = records->value(no).own;
            ASSERT_TRUE(own);
            EXPECT_EQ(own->tag, u"LMother%1"_s.arg(no));
            EXPECT_FALSE(own->settled);
        }
    }
}

// Requests an earlier version handed to a fax folder carried no tag: their files bear the number alone
// (fax-<n>). One whose letter still lies there waits without a question and nothing is written; one taken
// back whose outcome the sender wrote all the same is settled by it; the lying one's outcome settles it at
// the next retry.
TEST_F(FaxRunFixture, ARequestOfTheEarlierVersionIsLookedUpUnderItsNumberAlone) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    QTemporaryDir drop;
    const QDir folder(drop.path());
    const QString line = fax::FolderFaxProgram({drop.path(), true, 10}).line();
    const faxlines::Job key = faxlines::JobOf(c, job);
    auto entry = [&](int address, const QJsonObject& facts) {
        QJsonObject o{{u"book"_s, key.bookPath}, {u"made"_s, key.bookMade}, {u"job"_s, key.jobMade},
                      {u"sendbox"_s, job}, {u"address"_s, address}, {u"request"_s, address},
                      {u"fax"_s, u"03-0000-%1"_s.arg(address)}};
        for (auto it = facts.constBegin(); it != facts.constEnd(); ++it) o.insert(it.key(), it.value());
        return o;
    };
    ASSERT_TRUE(jsonlines::write(faxlines::Path(), {entry(1, {{u"line"_s, line}}), entry(2, {{u"line"_s, line}}),
                                                    entry(2, {{u"taken_back"_s, true}, {u"settled"_s, u"2026-12-01T00:00:00Z"_s}})}));
    for (int no = 1; no <= 2; ++no) basSqlSendlog::UpdateSendlogRequestNo(c, job, no, no);
    writeBytes(folder.filePath(u"fax-1.pdf"_s), "%PDF-1.4\n");
    writeBytes(folder.filePath(u"fax-1.txt"_s), "request=1\nfax=03-0000-1\nname=a b\ndocument=fax-1.pdf\n");
    writeBytes(folder.filePath(u"fax-2.done"_s), "\n");
    writeBytes(folder.filePath(u".lumaro-fax-counter"_s), "2\n");
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);

    fax::FolderFaxProgram retry({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &retry, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|9|1|9|1"_s, u"2|0|0|0|2"_s}));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), files);

    writeBytes(folder.filePath(u"fax-1.done"_s), "\n");
    fax::FolderFaxProgram later({drop.path(), true, 10});
    EXPECT_EQ(runHeadless(job, 300, &later, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
}

// A record grown beyond what any run reads (an earlier version let it): the run stops before anything is
// asked or sent and says how to set the file aside. Set aside, the retry asks about the faxes that awaited
// their outcomes (No: nothing sent) rather than send them again.
TEST_F(FaxRunFixture, ARecordBeyondTheBoundSaysHowToSetItAside) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const int job = preparedJob();
    const QString aside = faxlines::Path() + u".old"_s;
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(faxlines::Path());
        QFile::remove(aside);
    });
    for (int no = 1; no <= 2; ++no) basSqlSendlog::UpdateSendlogRequestNo(c, job, no, no);
    {
        QFile f(faxlines::Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(jsonlines::kMaxBytes + 1));
    }
    EXPECT_EQ(runHeadless(job, 300, nullptr, false), FaxRun::End::NotSent);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(u"FAXの送信記録を読めないため、送信を中止しました\n"_s + faxlines::Path() + u'（'))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(
        u"\nFAXを送るには、このファイルを別の名前に変えるか、別のフォルダーへ移してください（Lumaroを終了する必要はありません）。"
        u"移したあとの再送では、送信結果を待っていたFAXを送り直すかどうかを尋ねます。"_s))
        << told[0].toStdString();
    EXPECT_TRUE(asked.isEmpty());

    ASSERT_TRUE(QFile::rename(faxlines::Path(), aside));
    told.clear();
    EXPECT_EQ(runHeadless(job, 300, nullptr, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"2 件のFAXは、依頼した送信先の記録が見つからないため再送していません"_s)) << asked[0].toStdString();
    EXPECT_TRUE(requests().isEmpty()) << requests().join(u'\n').toStdString();
}

// A record kept above the tidying size by other books' requests awaiting their outcomes (tens of MB, nothing
// there may be forgotten): the run by its window tidies it at its first entry, reads it before anything is
// asked and looks it over at its end, and the window's event loop turns throughout. Nothing in it is
// forgotten at the end, so the run's end leaves it as the run's last outcome left it: the same file,
// untouched since, byte for byte. Every row is faxed once and its outcome kept.
TEST_F(FaxRunFixture, ALargeRecordHoldsTheRunsWindowAtNoStepAndIsNotWrittenAgainWithNothingToForget) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    writeBytes(faxlines::Path(), awaitedOfOtherBooks(faxlines::kTidyAtBytes + (4 << 20)));
    Watch window;
    std::optional<RecordState> atLastOutcome;
    const int job = faxJob(u"0"_s, [&](frmExecutingFax* w) {
        window.watch(w, [&](frmExecutingFax* shown) {
            if (!atLastOutcome && shown->okCountLabel->text() == u"3"_s) atLastOutcome = recordState();
        });
    });
    EXPECT_LT(window.longestGapMs, kServedWithinMs) << "the window stood still for " << window.longestGapMs << " ms";
    EXPECT_EQ(requests().size(), 3);
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s, u"3|0|0|0|3"_s}));
    ASSERT_TRUE(atLastOutcome);
    EXPECT_TRUE(atLastOutcome->bytes.startsWith("{\"tidied\":")) << "the run's first entry tidied the record";
    const RecordState atEnd = recordState();
    EXPECT_EQ(atEnd.inode, atLastOutcome->inode) << "the record was written again";
    EXPECT_TRUE(atEnd == *atLastOutcome) << atEnd.bytes.size() << " bytes at the end, " << atLastOutcome->bytes.size()
                                         << " at the last outcome";
    QList<faxlines::Request> rows;
    for (int no = 1; no <= 3; ++no) rows.append({no, no, u"03-0000-%1"_s.arg(no)});
    expectSettled(faxlines::JobOf(c, job), rows, false);
}

// 中止 while the run's end looks over a large record that holds something to forget (a request settled long
// ago): the window closes at once, served throughout, and the record stays as the run left it, byte for
// byte; the next run's end forgets what this one did not.
TEST_F(FaxRunFixture, AStopCallsTheClosingTidyOffAndLeavesTheRecordAsItWas) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 2; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    const auto cleanUp = qScopeGuard([] { QFile::remove(faxlines::Path()); });
    const QString longAgo = QDateTime::currentDateTimeUtc().addDays(-faxlines::kSettledKeptDays - 1).toString(Qt::ISODate);
    writeBytes(faxlines::Path(), otherBooksEntry(9999999, longAgo) + awaitedOfOtherBooks(faxlines::kTidyToBytes));
    const QString lock = faxlines::Path() + u".lock"_s;
    Watch window;
    std::optional<RecordState> atLastOutcome;
    bool stoppedInTidy = false;
    const int job = faxJob(u"0"_s, [&](frmExecutingFax* w) {
        window.watch(w, [&](frmExecutingFax* shown) {
            if (!atLastOutcome && shown->okCountLabel->text() == u"2"_s) atLastOutcome = recordState();
            if (atLastOutcome && !stoppedInTidy && QFile::exists(lock)) {
                stoppedInTidy = true;
                shown->stopButton->click();
            }
        });
    });
    EXPECT_LT(window.longestGapMs, kServedWithinMs) << "the window stood still for " << window.longestGapMs << " ms";
    EXPECT_TRUE(stoppedInTidy) << "中止 was never pressed while the run's end held the record";
    EXPECT_EQ(outcomes(job), (QStringList{u"1|0|0|0|1"_s, u"2|0|0|0|2"_s}));
    ASSERT_TRUE(atLastOutcome);
    EXPECT_TRUE(recordState() == *atLastOutcome) << "the record was written again";
    EXPECT_EQ(messages.texts(), QStringList{u"ＦＡＸ送信を開始します"_s});

    ASSERT_TRUE(faxlines::ForgetSettled(c));
    EXPECT_FALSE(contents(faxlines::Path()).contains("\"address\":9999999"));
}
