// Runs one mail job to its end by the run itself, without a window:
// lm_mailrun_child <book> <base connection> <job number>. Its message texts go to stderr.
#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/PendingResults.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Application.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) return 2;
    db::Connection book;
    db::Connection base;
    try {
        book.open(args[1]);
        // As Connect.OpenDb: results an earlier run could not write go in before anything is sent again.
        pendingresults::Apply(book);
        base.open(args[2]);
    } catch (const db::Error&) {
        return 3;
    }
    // Ended by a signal as the program is: the run stopped as 中止 stops it, then its connections closed.
    forms::endOnSignals([] { db::closeAll(); });
    MailRun::Callbacks unattended;
    unattended.message = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    unattended.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs); };
    MailRun run(book, base, args[3].toInt(), std::move(unattended));
    run.load();
    run.run();
    QCoreApplication::processEvents();  // an end that waited for the run
    return 0;
}
