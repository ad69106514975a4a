// The program as main.cpp runs it, quit by its user once it is up: started on the book its argument names,
// its window closed with Yes to the question, then its end, with the book still open until then.
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "lumaro/frmMain.h"
#include "platform/forms/MessageBox.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaro"));
    QApplication::setOrganizationName(QStringLiteral("Lumaro"));
    forms::ScriptedMessages answers;
    if (!Main(QApplication::arguments())) {
        EndProgram();
        return 1;
    }
    QTimer::singleShot(200, [&answers] {
        answers.answer(forms::Answer::Yes);  // 「Lumaroを終了します。よろしいですか」
        program::MainWindow->close();
    });
    const int code = QApplication::exec();
    EndProgram();
    return code;
}
