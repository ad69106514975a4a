// The crash-safety trials with many kills: lm_bench_mail_crash [addresses=1000] [kills=30] [seed].
// A mail run of the job is killed (SIGKILL) at random points counted in rows sent, one in each of K parts of
// the rows a run has to send; after each kill no row is "0" without its message at the test SMTP server, the
// rows not "0" received at most one message per kill, and a row found "0" at a kill receives nothing more (at
// a later kill or from the retry); a run to the end sends every address, and a job that ended makes way for
// a new one until every kill met a running job. Exits non-zero when something did not hold.
#include "bench/TimeLimit.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/mail/testing/MailPeer.h"

#include <QCoreApplication>

#include <cstdio>
#include <random>

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_mail_crash", 600);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int addresses = args.size() > 1 ? args[1].toInt() : 1000;
    const int kills = args.size() > 2 ? args[2].toInt() : 30;
    const unsigned seed = args.size() > 3 ? args[3].toUInt() : std::random_device{}();
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
    if (!smtp.isRunning()) {
        std::fprintf(stderr, "test SMTP server: %s\n", qPrintable(smtp.startError()));
        return 2;
    }
    const CrashReport report = crashTrials(smtp, addresses, kills, seed);
    const QStringList& problems = report.problems;
    std::printf("%d addresses, %d of %d kills met a running job, %d jobs completed, seed %u: %s\n", addresses,
                report.kills, kills, report.rounds, seed,
                problems.isEmpty() && report.kills == kills ? "every check held" : "FAILED");
    for (const QString& p : problems.mid(0, 50)) std::printf("  %s\n", qPrintable(p));
    return problems.isEmpty() && report.kills == kills ? 0 : 1;
}
