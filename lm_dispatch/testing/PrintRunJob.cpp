#include "lm_dispatch/testing/PrintRunJob.h"

#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/testing/ChildRun.h"
#include "lm_dbbuild/testing/BookFixture.h"
#include "lm_dispatch/PrintRun.h"
#include "platform/db/Connection.h"
#include "platform/print/testing/PrivateCups.h"

#include <QDateTime>
#include <QHash>

#include <random>

using namespace Qt::StringLiterals;

PrintRunJob::PrintRunJob(int addresses, int firstNo, const QString& text) {
    book_ = testing_books::makeBook(dir_, u"print.lmdb"_s, {testing_books::textField(u"NAME1"_s, u"姓"_s, 60)});
    db::Connection c(book_);
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) VALUES (1, ?, '2026/12/14')"_s,
              {text.isEmpty() ? u"{{姓}} 様\r\nご案内をお送りします。"_s : text});
    db::Transaction t(c);
    job_ = basSqlSendbox::InsertSendbox(c, u"P"_s, u"ご案内"_s, QDateTime::currentDateTime(), addresses, 0, 1,
                                        u"0"_s, 0);
    const QDateTime now = QDateTime::currentDateTime();
    for (int no = firstNo; no < firstNo + addresses; ++no) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, u"宛先%1"_s.arg(no)});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        basSqlSendlog::InsertSendlog(c, job_, no, now, u"宛先%1 "_s.arg(no), QString(), u"9"_s, u"0"_s, QString(), 0);
    }
    t.commit();
}

bool PrintRunJob::runChild(std::optional<int> killAfterMs, QString* error) {
    return runtesting::runChild(QStringLiteral(LM_PRINTRUN_CHILD), {book_, QString::number(job_)}, killAfterMs, error);
}

QMap<int, QString> PrintRunJob::statuses() const { return runtesting::logStatuses(book_, job_); }

namespace {

// Completed jobs by title.
QHash<QString, int> completedTitles(const print::testing::PrivateCups& cups, const QString& queue) {
    QHash<QString, int> out;
    for (const auto& job : cups.jobs(queue))
        if (job.completed) ++out[job.title];
    return out;
}

}  // namespace

PrintCrashReport printCrashTrials(print::testing::PrivateCups& cups, const QString& queue, int addresses, int kills,
                                  unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(150, 2500);
    PrintCrashReport report;
    // A run may end before its kill (a fast machine): then a new job, up to a bound. Every job is number
    // 1 of its own book, so the address numbers go on from job to job to keep the titles apart.
    for (int round = 0; report.kills < kills && round < 10 * kills; ++round) {
        PrintRunJob run(addresses, 1 + round * addresses);
        int roundKills = 0;
        bool ended = false;
        while (!ended && report.kills < kills) {
            ended = run.runChild(moment(random));
            if (ended) break;
            ++roundKills;
            ++report.kills;
            if (!cups.waitForIdle(queue)) report.problems << u"after kill %1: the queue did not settle"_s.arg(report.kills);
            const QHash<QString, int> printed = completedTitles(cups, queue);
            int unrecorded = 0;
            const QMap<int, QString> rows = run.statuses();
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                const int n = printed.value(PrintRun::jobTitle(run.job(), it.key()));
                if (it.value() == u"0"_s && n == 0)
                    report.problems << u"after kill %1: row %2 is \"0\" but its job did not complete"_s.arg(report.kills).arg(it.key());
                if (it.value() != u"0"_s) unrecorded += n;
            }
            if (unrecorded > roundKills)
                report.problems << u"after kill %1: %2 jobs completed for rows not \"0\""_s.arg(report.kills).arg(unrecorded);
        }
        QString error;
        if (!ended && !run.runChild(std::nullopt, &error)) report.problems << u"the retry did not end: "_s + error;
        ++report.rounds;
        if (!cups.waitForIdle(queue)) report.problems << u"the queue did not settle after the retry"_s;
        const QHash<QString, int> printed = completedTitles(cups, queue);
        const QMap<int, QString> rows = run.statuses();
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it.value() != u"0"_s) report.problems << u"row %1 ends \"%2\""_s.arg(it.key()).arg(it.value());
            if (printed.value(PrintRun::jobTitle(run.job(), it.key())) == 0)
                report.problems << u"row %1 was never printed"_s.arg(it.key());
        }
    }
    return report;
}
