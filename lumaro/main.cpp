// The program's entry.
#include "lumaro/Startup.h"
#include "platform/forms/AltLetters.h"
#include "platform/forms/Application.h"
#include "platform/forms/EnterKeys.h"

#include <QApplication>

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
    if (!Main(QApplication::arguments())) {
        EndProgram();
        return 0;
    }
    const int code = QApplication::exec();
    EndProgram();
    return code;
}
