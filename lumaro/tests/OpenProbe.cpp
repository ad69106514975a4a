// The program started on the book its argument names, as main.cpp starts it, with every box answered by its
// default; then ended. What the boxes said goes to the standard output, each text followed by a NUL.
#include "lumaro/ProgramState.h"
#include "lumaro/Startup.h"
#include "platform/forms/MessageBox.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaro"));
    QApplication::setOrganizationName(QStringLiteral("Lumaro"));
    forms::ScriptedMessages boxes;
    const bool started = Main(QApplication::arguments());
    QApplication::processEvents();
    const bool opened = program::AddrConn != nullptr;
    EndProgram();
    for (const QString& text : boxes.texts()) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()) + 1, stdout);  // with its NUL
    }
    return started ? (opened ? 0 : 3) : 2;
}
