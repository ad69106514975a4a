// An import run in a process of its own, for the test that kills it while it writes: once the run has
// written `pauseAt` records it says "writing" on stdout and waits to be killed.
#include "lm_dataxfer/TransferRun.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return 2;
    db::Connection book(args[1]);
    xfer::RunJob job;
    job.mode = xfer::ImportMode;
    job.sources = {args[2]};
    job.headerFlags.setHasHeader(args[2], QFileInfo(args[2]).completeBaseName() + u"#csv"_s, true);
    job.errorFilePath = args[3];
    job.errorFileName = QFileInfo(args[3]).fileName();
    xfer::MappingRow mail, name;
    mail.names = u"メール"_s;
    mail.ids = u"MAIL1"_s;
    mail.key = u"-1"_s;
    name.names = u"姓"_s;
    name.ids = u"NAME1"_s;
    job.mapping = {mail, name};
    job.fields = {{u"メール"_s, u"MAIL1"_s, u"100"_s, u"T"_s, u"0"_s}, {u"姓"_s, u"NAME1"_s, u"20"_s, u"T"_s, u"0"_s}};
    const int pauseAt = args[4].toInt();
    int written = 0;
    xfer::TransferRun::Callbacks cb;
    cb.serve = [&](bool input) {
        if (input || ++written < pauseAt) return;
        std::puts("writing");
        std::fflush(stdout);
        for (;;) pause();
    };
    xfer::TransferSession session;
    xfer::TransferRun run(session, book, job, cb);
    run.setServeInterval(0);
    run.run();
    std::puts("finished");
    return 0;
}
