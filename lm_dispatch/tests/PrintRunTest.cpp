#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lm_dispatch/tests/PrintRunFixture.h"
#include "lm_dispatch/tests/UnfitDocuments.h"
#include "lm_merge/lm_merge.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/LeftFolders.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/print/PageSource.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QScopeGuard>
#include <QTest>
#include <QFile>
#include <QLabel>

namespace {

using PrintRunTest = PrintRunFixture;

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? text::fromCp932(f.readAll()) : u"<missing>"_s;
}

TEST_F(PrintRunTest, TextJobPrintsEachAddressOnItsOwnPageInRowOrder) {
    content(u"{{姓}} {{名}} 様\r\nご案内をお送りします。"_s, QVariant());
    QStringList labels;
    QList<int> bar;
    const int job = runJob(u"0"_s, [&](frmExecutingPrint* w) {
        QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [&, w](int v) {
            bar << v;
            labels << w->messageLabel->text();
        });
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    // Printed rows are "0" and keep their retry flag and (empty) code; the recount leaves no error.
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_EQ(errCount(job), 0);
    EXPECT_EQ(bar, (QList<int>{1, 2, 3}));
    EXPECT_EQ(labels.first(), u"山田 太郎 の送信指示を出しています..."_s);
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 3);
    const QStringList names{u"山田 太郎 様"_s, u"川口 <b>花子</b> 様"_s, u"山本 次郎 様"_s};
    const QList<int> addresses{1, 2, 40000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs[i].first, title(job, addresses[i]));
        ASSERT_EQ(jobs[i].second.size(), 1) << jobs[i].second.join(u"|"_s).toStdString();
        EXPECT_TRUE(jobs[i].second[0].contains(names[i])) << jobs[i].second[0].toStdString();
        EXPECT_TRUE(jobs[i].second[0].contains(u"ご案内をお送りします。"_s));
    }
}

TEST_F(PrintRunTest, HtmlJobWritesTheWorkFilesAndPrintsAddressValuesAsText) {
    content(QVariant(), u"<html><body><h1>{{姓}} 様</h1><p>{{名}}</p></body></html>"_s);
    // Files a fax run left under higher numbers stay.
    const QString work = QDir(forms::programFolder()).filePath(u"work/html"_s);
    QDir().mkpath(work);
    for (const QString& name : {u"3.html"_s, u"4.html"_s})
        ASSERT_NO_FATAL_FAILURE(writeBytes(QDir(work).filePath(name), "fax"));
    const int job = runJob(u"1"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_EQ(readFile(QDir(work).filePath(u"1.html"_s)), u"<html><body><h1>山田 様</h1><p>太郎</p></body></html>\r\n"_s);
    EXPECT_EQ(readFile(QDir(work).filePath(u"2.html"_s)),
              u"<html><body><h1>川口 様</h1><p>&lt;b&gt;花子&lt;/b&gt;</p></body></html>\r\n"_s);
    EXPECT_TRUE(readFile(QDir(work).filePath(u"3.html"_s)).contains(u"山本"_s));
    EXPECT_EQ(readFile(QDir(work).filePath(u"4.html"_s)), u"fax"_s);
    EXPECT_EQ(QFile::permissions(QDir(work).filePath(u"1.html"_s)) & (QFile::ReadOther | QFile::ReadGroup), 0);
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].first, title(job, 1));
    EXPECT_TRUE(jobs[0].second.join(u""_s).contains(u"山田 様"_s));
    // The name's markup is printed as written, not taken as markup.
    EXPECT_TRUE(jobs[1].second.join(u""_s).contains(u"<b>花子</b>"_s)) << jobs[1].second.join(u""_s).toStdString();
    EXPECT_EQ(jobs[2].first, title(job, 40000));
}

TEST_F(PrintRunTest, CharactersBeyond16BitsPrintAsTextThatCanBeSearched) {
    const struct {
        QString use;
        QVariant text, html;
    } cases[] = {
        {u"0"_s, u"{{姓}} 様 😀 𠮷野家のご案内"_s, QVariant()},
        {u"1"_s, QVariant(), u"<p>{{姓}} 様 😀 𠮷野家のご案内</p>"_s},
    };
    qsizetype seen = 0;
    for (const auto& k : cases) {
        content(k.text, k.html);
        runJob(k.use);
        const auto jobs = printed();
        ASSERT_EQ(jobs.size(), seen + 3) << k.use.toStdString();
        const QString page = jobs[seen].second.join(u""_s);
        EXPECT_TRUE(page.contains(u"山田 様 😀 𠮷野家のご案内"_s)) << k.use.toStdString() << ": " << page.toStdString();
        seen = jobs.size();
    }
}

TEST_F(PrintRunTest, WordJobPrintsEachMergedCopyOnTheDefaultPrinterAndQuitsTheWordProcessor) {
    office::testing::FakeOfficeScope office;
    const QString letter = dir.filePath(u"letter.doc"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(letter, u"{{姓}} {{名}} 様"_s.toUtf8()));
    content(QVariant(), QVariant(), letter);
    QList<int> bar;
    QList<bool> clear;  // at each row, whether the letters stood beside the run window, none over it
    const int job = runJob(u"2"_s, [&](frmExecutingPrint* w) {
        QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [&, w](int v) {
            bar << v;
            const QRect area = office.provider().windowArea;
            clear << (!area.isEmpty() && !area.intersects(w->frameGeometry()));
        });
    });
    EXPECT_EQ(clear, (QList<bool>{true, true, true}));
    EXPECT_TRUE(office.provider().windowArea.isEmpty());  // the word processor's own way again
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(bar, (QList<int>{1, 2, 3}));
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    auto app = office.provider().app;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->printed, (QStringList{queue() + u"|山田 太郎 様"_s, queue() + u"|川口 <b>花子</b> 様"_s,
                                         queue() + u"|山本 次郎 様"_s}));
    // Each job named for its row, as text and HTML jobs are, not for the document's file.
    EXPECT_EQ(app->printTitles, (QStringList{title(job, 1), title(job, 2), title(job, 40000)}));
    // Quit through the merge library: the next merge starts a fresh word processor.
    EXPECT_FALSE(app->isRunning());
    for (const auto& d : app->all()) EXPECT_FALSE(d->isOpen());
    ReplaceText next;
    next.lm_merge_word(book, 1, letter);
    EXPECT_FALSE(next.mergeFailed());
    EXPECT_EQ(office.provider().starts, 2);
    next.close_word_app();
}

// A document the merge would refuse (gone, no regular file, beyond what a letter weighs, the open book) is
// refused once before the run starts, with one message naming it and why: the word processor is never
// started, nothing is read, copied or printed, and every row stays for a retry, which prints them all once
// the document is right.
TEST_F(PrintRunTest, AnUnfitWordDocumentIsRefusedOnceAndEveryRowStaysForTheRetry) {
    office::testing::FakeOfficeScope office;
    const UnfitDocuments unfit(dir.path());
    ASSERT_TRUE(unfit.files.made());
    const files::testing::FifoWatchdog watchdog({unfit.files.fifo});
    int job = 0;
    for (const auto& k : unfit.cases()) {
        SCOPED_TRACE(k.document.toStdString());
        messages.clear();
        content(QVariant(), QVariant(), k.document);
        job = runJob(u"2"_s);
        EXPECT_EQ(messages.texts(),
                  QStringList{u"Word文書を読み込めないため、印刷しませんでした。\n"_s + k.document + u"\n"_s + k.why});
        EXPECT_EQ(statuses(job), (QStringList{u"1:9/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
        EXPECT_EQ(errCount(job), 3);
        EXPECT_EQ(office.provider().starts, 0);
        EXPECT_TRUE(cups->jobs(queue()).isEmpty());
        EXPECT_TRUE(QDir(forms::programFolder() + u"/work/word"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_FALSE(watchdog.fired()) << "the run waited on the FIFO";

    // ｴﾗｰのものを再送 once the document is there.
    ASSERT_NO_FATAL_FAILURE(writeBytes(unfit.gone, u"{{姓}} 様"_s.toUtf8()));
    content(QVariant(), QVariant(), unfit.gone);
    messages.clear();
    letPrintRunEnd(dialogs);
    EXPECT_TRUE(Print().retry(job));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_EQ(errCount(job), 0);
    ASSERT_TRUE(office.provider().app);
    EXPECT_EQ(office.provider().app->printed,
              (QStringList{queue() + u"|山田 様"_s, queue() + u"|川口 様"_s, queue() + u"|山本 様"_s}));
}

TEST_F(PrintRunTest, AFailedMergeIsNotPrinted) {
    // 年齢 is a field of the book whose column the merge cannot read: the line stays unmerged.
    c.execute(u"UPDATE FIELD SET FIELD_ID = 'NO_SUCH' WHERE FIELD_ID = 'AGE'"_s);
    content(u"{{年齢}} {{姓}}"_s, QVariant());
    const int job = runJob(u"0"_s);
    EXPECT_EQ(statuses(job), (QStringList{u"1:1/0/11100"_s, u"2:1/0/11100"_s, u"40000:1/0/11100"_s}));
    EXPECT_EQ(errCount(job), 3);
    EXPECT_TRUE(cups->jobs(queue()).isEmpty());
}

TEST_F(PrintRunTest, StopAfterTheFirstRowLeavesTheRestAndTheErrorCount) {
    content(u"{{姓}} 様"_s, QVariant());
    const int job = runJob(u"0"_s, [](frmExecutingPrint* w) {
        QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [w](int v) {
            if (v == 1) w->stopButton->click();
        });
    });
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    EXPECT_EQ(errCount(job), 0);  // not recounted after a stop
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].first, title(job, 1));
}

TEST_F(PrintRunTest, RetryPrintsOnlyTheFailedAndUnprintedRows) {
    content(u"{{姓}} 様"_s, QVariant());
    const int job = runJob(u"0"_s, [](frmExecutingPrint* w) {
        QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [w](int v) {
            if (v == 1) w->stopButton->click();
        });
    });
    c.execute(u"UPDATE SENDLOG SET STATUS = '1' WHERE ADDRESS_NO = 2"_s);
    ASSERT_TRUE(cups->waitForIdle(queue()));
    const int before = int(cups->jobs(queue()).size());
    letPrintRunEnd(dialogs);
    EXPECT_TRUE(Print().retry(job));
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_EQ(errCount(job), 0);
    const auto jobs = printed().mid(before);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].first, title(job, 2));
    EXPECT_TRUE(jobs[0].second.join(u""_s).contains(u"川口 様"_s));
    EXPECT_EQ(jobs[1].first, title(job, 40000));

    // Everything printed: the window finds nothing, recounts and closes.
    letPrintRunEnd(dialogs);
    EXPECT_TRUE(Print().retry(job));
    EXPECT_EQ(int(cups->jobs(queue()).size()), before + 2);
    EXPECT_EQ(errCount(job), 0);
}

TEST_F(PrintRunTest, APrinterThatRefusesTheJobFailsTheRowSaysWhyAndARetryPrintsIt) {
    content(u"{{姓}} 様"_s, QVariant());
    ASSERT_TRUE(cups->refuseJobs(queue(), u"用紙切れ"_s)) << cups->lastOutput().toStdString();
    const int job = runJob(u"0"_s);
    // The refused row failed; the run ended there, the rows after it still to be printed.
    EXPECT_EQ(statuses(job), (QStringList{u"1:1/0/12019"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    EXPECT_EQ(errCount(job), 3);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"印刷できませんでした\n"_s)) << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(queue())) << messages.texts()[0].toStdString();

    ASSERT_TRUE(cups->run(u"/usr/sbin/cupsaccept"_s, {queue()})) << cups->lastOutput().toStdString();
    letPrintRunEnd(dialogs);
    EXPECT_TRUE(Print().retry(job));
    // Printed now: the refusal's code goes.
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_EQ(errCount(job), 0);
    EXPECT_EQ(printed().size(), 3);
}

TEST_F(PrintRunTest, AnUnknownFormEndsWithTheRecountInsteadOfWaiting) {
    content(u"{{姓}} 様"_s, QVariant());
    const int job = runJob(u"7"_s);
    EXPECT_EQ(statuses(job), (QStringList{u"1:9/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    EXPECT_EQ(errCount(job), 3);
    EXPECT_TRUE(cups->jobs(queue()).isEmpty());
}

TEST_F(PrintRunTest, WithoutAnyPrinterNothingIsPrintedAndItSaysSo) {
    content(u"{{姓}} 様"_s, QVariant());
    cups.reset();  // no server: no printer at all
    const int job = runJob(u"0"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"使用可能なプリンターがありません"_s});
    EXPECT_EQ(statuses(job), (QStringList{u"1:9/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    EXPECT_EQ(errCount(job), 3);
    cups = std::make_unique<print::testing::PrivateCups>();  // for TearDown
}

// The run reads the job, merges every page and records every row through the library's connection: while
// it prints, the book is open no more often than when its window came up. A fresh book for each form, as
// SQLite keeps a closed connection's descriptor while the file has others open.
class PrintRunFormTest : public PrintRunFixture, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(PrintRunFormTest, PrintsOnTheLibrarysConnectionAlone) {
    office::testing::FakeOfficeScope office;
    content(u"{{姓}} 様"_s, u"<p>{{姓}} 様</p>"_s, letterFile(u"{{姓}} 様"_s));
    BookOpenings opened = bookOpenings();
    const int job = runJob(QString::fromUtf16(GetParam()), [&](frmExecutingPrint* w) {
        opened.start();
        QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [&](int) { opened.step(); });
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_GT(opened.atStart, 0);
    EXPECT_EQ(opened.during, QList<int>(3, opened.atStart));
}

INSTANTIATE_TEST_SUITE_P(TextHtmlWord, PrintRunFormTest, ::testing::Values(u"0", u"1", u"2"));

// More rows than a 16-bit counter holds, run headless with the pages counted instead of printed.
TEST_F(PrintRunTest, RowsBeyondASixteenBitCounterAreAllPrintedAndRecorded) {
    constexpr int kRows = 32770;
    content(u""_s, QVariant());
    db::Transaction t(c);
    const int job = basSqlSendbox::InsertSendbox(c, u"P"_s, u"多数"_s, QDateTime::currentDateTime(), kRows, 0, 5, u"0"_s, 0);
    for (int no = 100; no < 100 + kRows; ++no)
        basSqlSendlog::InsertSendlog(c, job, no, QDateTime::currentDateTime(), QString(), QString(), u"9"_s, u"0"_s,
                                     QString(), 0);
    t.commit();
    int pages = 0, lastCounted = 0, lastTotal = 0;
    QString lastTitle;
    PrintRun::Callbacks seen;
    seen.starting = [&](int counted, int total, const QString&) {
        lastCounted = counted;
        lastTotal = total;
    };
    PrintRun run(c, job, seen);
    run.printWith([&](const print::PageSource& source, const QString& jobTitle, QString*) {
        pages += source.pageCount();
        lastTitle = jobTitle;
        return true;
    });
    run.load();
    EXPECT_EQ(run.rowCount(), kRows);
    run.run();
    EXPECT_EQ(lastCounted, kRows);
    EXPECT_EQ(lastTotal, kRows);
    EXPECT_EQ(pages, kRows);  // an empty text prints one empty page
    EXPECT_EQ(lastTitle, title(job, 100 + kRows - 1));
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '0'"_s, {job}).toInt(), kRows);
    EXPECT_EQ(errCount(job), 0);
}

}  // namespace

// A run with nothing left to print (the retry of a run killed after its last row) still clears the
// letters' copies killed runs left; another running Lumaro's copy stays.
TEST_F(PrintRunTest, ARunWithNothingToPrintClearsTheCopiesKilledRunsLeft) {
    files::testing::LeftFolders left(forms::programFolder() + u"/work/word"_s, u"letter.doc"_s);
    ASSERT_TRUE(left.isValid());
    const int job = basSqlSendbox::InsertSendbox(c, u"P"_s, u"済み"_s, QDateTime::currentDateTime(), 0, 0, 5, u"2"_s, 0);
    PrintRun run(c, job, {});
    run.load();
    EXPECT_EQ(run.rowCount(), 0);
    run.run();
    EXPECT_FALSE(QFileInfo::exists(left.ended()));
    EXPECT_TRUE(QFileInfo::exists(left.running() + u"/letter.doc"_s));
}

// A stray Enter on the focused stop button prints on; Escape stops as the button does.
TEST_F(PrintRunTest, EnterDoesNotStopTheRunAndEscapeDoes) {
    content(u"{{姓}} 様"_s, QVariant());
    const struct {
        Qt::Key key;
        QStringList statuses;
    } cases[] = {
        {Qt::Key_Return, {u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}},
        {Qt::Key_Enter, {u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}},
        {Qt::Key_Escape, {u"1:0/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        const int job = runJob(u"0"_s, [&k](frmExecutingPrint* w) {
            QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [w, &k](int v) {
                if (v != 1) return;
                w->stopButton->setFocus();
                QTest::keyClick(w->stopButton, k.key);
            });
        });
        EXPECT_EQ(statuses(job), k.statuses);
    }
}

// A result the book does not take (another program holds it) is kept and written when the book is next
// opened, before the retry: nothing the printer took is printed again.
TEST_F(PrintRunTest, AResultTheBookDoesNotTakeIsKeptAndWrittenBeforeTheRetry) {
    QFile::remove(pendingresults::PendingResultsPath());
    const auto removeKept = qScopeGuard([] { QFile::remove(pendingresults::PendingResultsPath()); });
    content(u"{{姓}} 様"_s, QVariant());
    db::Connection locker(book);
    const int job = runJob(u"0"_s, [&](frmExecutingPrint*) {
        locker.beginTrans();
        locker.execute(u"UPDATE SEQNO SET SENDBOX = SENDBOX"_s);
    });
    locker.rollbackTrans();
    EXPECT_EQ(messages.texts(), QStringList{pendingresults::KeptMessage()});
    EXPECT_EQ(statuses(job), (QStringList{u"1:9/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    ASSERT_TRUE(QFile::exists(pendingresults::PendingResultsPath()));

    Connect().CloseDb();
    Connect k;
    k.SetConnectionString(book);
    ASSERT_TRUE(k.OpenDb());
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:9/0/"_s, u"40000:9/0/"_s}));
    EXPECT_FALSE(QFile::exists(pendingresults::PendingResultsPath()));
    letPrintRunEnd(dialogs);
    EXPECT_TRUE(Print().retry(job));
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    QStringList titles;
    for (const auto& [jobTitle, pages] : printed()) titles << jobTitle;
    EXPECT_EQ(titles, (QStringList{title(job, 1), title(job, 2), title(job, 40000)}));
}
