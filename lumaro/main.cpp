// The program's entry.
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "platform/forms/AltLetters.h"
#include "platform/forms/Application.h"
#include "platform/forms/EnterKeys.h"

#include <QApplication>

#include <cstdlib>

#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Lumaro"_s);
    QApplication::setOrganizationName(u"Lumaro"_s);
    // Without the file the boxes keep Qt's English buttons: no reason to stop the program.
    forms::loadQtTranslations();
    forms::useProgramFont();
    forms::pressOkOnEnter();
    forms::keepAltLettersFromText();
    // A logout or shutdown ends the program as 終了 does, without asking: the book closed, its guard let go.
    forms::endOnSignals(EndWithoutWindow);
    // Qt ends the process with exit() when the display's connection is lost, from wherever the program is.
    std::atexit([] {
        if (!program::BaseConn) return;  // ended through its window
        EndWithoutWindow();
        ::_exit(1);
    });
    if (!Main(QApplication::arguments())) {
        EndProgram();
        return 0;
    }
    const int code = QApplication::exec();
    EndProgram();
    return code;
}
