// The program's entry: one instance per user, the main window, and the book named on the command line.
#include "Application.h"
#include "Error.h"
#include "MessageBox.h"
#include "Module1.h"
#include "frmMain.h"

#include <QApplication>

#include <exception>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Lumaro"_s);
    QApplication::setOrganizationName(u"Lumaro"_s);
    Module1::installStringTable();

    auto* window = new frmMain;
    Module1::MainWindow = window;
    if (forms::previousInstance()) {
        forms::msgBox(nullptr, u"Lumaroはすでに起動されています"_s);
        delete window;
        return 0;
    }
    try {
        window->Load(forms::commandLineBook(QApplication::arguments()));
    } catch (const std::exception& e) {
        forms::msgBox(nullptr, u"基本データベース (base.mdb) を開けません。Lumaroを終了します。\n"_s + QString::fromUtf8(e.what()),
                      forms::Buttons::Ok, forms::Icon::Critical);
        delete window;
        return 1;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return QApplication::exec();
}
