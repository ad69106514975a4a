/*
 * Builds a print job in a temporary book and runs it in lm_printrun_child through the ChildRun
 * helpers. printCrashTrials hands crashTrials a new PrintRunJob each round. It counts a row as
 * delivered by the completed CUPS jobs bearing that row's title. Once the trials end, it checks
 * every completed title in the queue.
 */
#include "lm_dispatch/testing/PrintRunJob.h"

#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/testing/ChildRun.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dispatch/PrintRun.h"
#include "platform/db/Connection.h"
#include "platform/print/testing/PrivateCups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

PrintRunJob::PrintRunJob(int addresses, int firstNo, const QString& text, const QString& document)
    : document_(document) {
    // The book has only the name field; there is no mail field, since print rows carry no address.
    book_ = testing_books::makeBook(dir_, u"print.lmdb"_s, {testing_books::textField(u"NAME1"_s, u"姓"_s, 60)});
    db::Connection c(book_);
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, DOC_FILENAME, CREATE_DATE) VALUES (1, ?, ?, '2026/12/14')"_s,
              {text.isEmpty() ? u"{{姓}} 様\r\nご案内をお送りします。"_s : text, document});
    // The job and its rows are committed together. The kind argument is "2" with a document and
    // "0" without.
    db::Transaction t(c);
    job_ = basSqlSendbox::InsertSendbox(c, u"P"_s, u"ご案内"_s, QDateTime::currentDateTime(), addresses, 0, 1,
                                        document.isEmpty() ? u"0"_s : u"2"_s, 0);
    const QDateTime now = QDateTime::currentDateTime();
    // Each row starts with status "9" and an empty address. Its name "宛先<no>" matches what the
    // default text merges in.
    for (int no = firstNo; no < firstNo + addresses; ++no) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, u"宛先%1"_s.arg(no)});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        basSqlSendlog::InsertSendlog(c, job_, no, now, u"宛先%1 "_s.arg(no), QString(), u"9"_s, u"0"_s, QString(), 0);
    }
    t.commit();
}

bool PrintRunJob::runChild(std::optional<int> killAfterMs, QString* error) {
    // Only book and job number: the two arguments lm_printrun_child expects.
    return runtesting::runChild(QStringLiteral(LM_PRINTRUN_CHILD), {book_, QString::number(job_)}, killAfterMs, error);
}

bool PrintRunJob::runChildUntilSent(int sent, QString* error) {
    return runtesting::runChildUntilSent(QStringLiteral(LM_PRINTRUN_CHILD), {book_, QString::number(job_)}, book_, job_,
                                         sent, error);
}

QMap<int, QString> PrintRunJob::statuses() const { return runtesting::logStatuses(book_, job_); }

namespace {

// Completed jobs by title.
QHash<QString, int> completedTitles(const print::testing::PrivateCups& cups, const QString& queue) {
    // Only completed jobs count, by title; two completed jobs of one title give 2.
    QHash<QString, int> out;
    for (const auto& job : cups.jobs(queue))
        if (job.completed) ++out[job.title];
    return out;
}

}  // namespace

PrintCrashReport printCrashTrials(print::testing::PrivateCups& cups, const QString& queue, const PrintTrialPlan& plan) {
    // Every job is number 1 of its own book, so the address numbers go on from job to job to keep the
    // titles apart.
    const int addresses = plan.addresses;
    // The five wordings replace all of CrashWords', including its two defaults, so the problems
    // speak of printing.
    PrintCrashReport report = runtesting::crashTrials(
        plan.kills, plan.seed,
        {u"after kill %1: row %2 is \"0\" but its job did not complete"_s,
         u"after kill %1: %2 jobs completed for rows not \"0\""_s, u"row %1 was never printed"_s,
         u"%1 letters printed again after %2 kills"_s,
         u"row %1, recorded printed with %2 completed jobs, had %3 %4"_s},
        [&](int round) {
            // With 300 addresses, round 1 numbers 301 to 600. Its titles, built from job and row,
            // then stay apart from round 0's.
            return std::make_unique<PrintRunJob>(addresses, 1 + round * addresses, QString(), plan.document);
        },
        [&](const PrintRunJob& run, std::optional<int> afterKill, QStringList& problems) {
            // A queue that does not go idle is recorded as a problem, yet the counting still goes
            // on.
            if (!cups.waitForIdle(queue))
                problems << (afterKill ? u"after kill %1: the queue did not settle"_s.arg(*afterKill)
                                       : u"the queue did not settle after the retry"_s);
            // The completed titles are copied at this call. A row is looked up by
            // PrintRun::jobTitle(job, row).
            return [printed = completedTitles(cups, queue), job = run.job()](int row) {
                return printed.value(PrintRun::jobTitle(job, row));
            };
        });
    // A user looking at the queue tells the letters apart by their titles.
    static const QRegularExpression titled(u"^Lumaro \\d+-\\d+$"_s);
    // The whole queue is scanned after all rounds, not one round's jobs. "Lumaro 1-301" passes;
    // any completed job titled otherwise is a problem.
    for (const auto& job : cups.jobs(queue))
        if (job.completed && !titled.match(job.title).hasMatch())
            report.problems << u"a job titled \"%1\""_s.arg(job.title);
    return report;
}
