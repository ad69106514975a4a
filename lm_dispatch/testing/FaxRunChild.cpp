// Runs one fax job by the run itself, without a window, through a HylaFAX server on this host (user
// "lumaro", outcomes asked every 200 ms) or into a fax folder (handed over counts as sent):
// lm_faxrun_child <book> <job number> <port or folder> <result time-out ms>. Its message texts go to stderr.
#include "lm_dispatch/FaxRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    // Pages are laid out with fonts: a GUI application, offscreen.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) return 2;
    db::Connection book;
    try {
        book.open(args[1]);
    } catch (const db::Error&) {
        return 3;
    }
    db::Connection base;  // no account: an empty sender
    std::unique_ptr<fax::FaxProgram> line;
    if (args[3].startsWith(u'/')) {
        line = std::make_unique<fax::FolderFaxProgram>(fax::FolderFaxSettings{args[3], false, 200});
    } else {
        fax::HylaFaxSettings settings{u"127.0.0.1"_s, static_cast<quint16>(args[3].toUInt()), u"lumaro"_s};
        settings.pollIntervalMs = 200;
        line = std::make_unique<fax::HylaFaxProgram>(settings);
    }
    fax::FaxProgram& program = *line;
    FaxRun::Callbacks unattended;
    unattended.message = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    unattended.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
    FaxRun run(book, base, args[2].toInt(), program, std::move(unattended));
    run.load();
    run.setResultTimeout(args[4].toInt());
    const FaxRun::End end = run.run();
    return end == FaxRun::End::Finished ? 0 : 4;
}
