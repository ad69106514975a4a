// Runs one print job to its end by the run itself, without a window, on the program's default printer:
// lm_printrun_child <book> <job number>. Its message texts go to stderr.
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/PrintRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Pages are laid out with fonts, and the Word merge's word processor has widgets of its own: a widget
    // application, offscreen.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    db::Connection book;
    try {
        book.open(args[1]);
    } catch (const db::Error&) {
        return 3;
    }
    // As the program opens a book: results an earlier run could not write go in first.
    pendingresults::Apply(book);
    PrintRun::Callbacks unattended;
    unattended.message = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    PrintRun run(book, args[2].toInt(), std::move(unattended));
    // Nobody answers a box here (the merge's own): each is answered at once and its text goes to stderr.
    forms::ScriptedMessages boxes;
    run.load();
    run.run();
    for (const QString& text : boxes.texts()) std::fprintf(stderr, "%s\n", qPrintable(text));
    return 0;
}
