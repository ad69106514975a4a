/*
 * Asks for the default printer and prints the source behind a progress window. When no printer
 * exists or the print fails, it tells the user in a message box, with the reason for a failed
 * print.
 */
#include "platform/print/PrintCommand.h"

#include "platform/forms/MessageBox.h"
#include "platform/print/PrintProgressWindow.h"
#include "platform/print/Printers.h"

using namespace Qt::StringLiterals;

namespace print {

bool printOnDefaultPrinter(const PageSource& source, QWidget* parent) {
    const QString printer = defaultPrinter();
    if (printer.isEmpty()) {
        forms::msgBox(parent, u"使用可能なプリンターがありません"_s);
        return false;
    }
    QString error;
    if (printPagesShowingProgress(source, printer, &error, parent)) return true;
    forms::msgBox(parent, u"印刷できませんでした\n"_s + error, forms::Buttons::Ok, forms::Icon::Exclamation);
    return false;
}

}  // namespace print
