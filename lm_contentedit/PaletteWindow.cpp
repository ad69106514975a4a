#include "lm_contentedit/PaletteWindow.h"

#include "lm_contentedit/BesideEditor.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/Twips.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

PaletteWindow::PaletteWindow(const QString& objectName, const QString& caption, int widthTwips, int heightTwips)
    // Never the window with the focus: a click or double-click leaves the keys with the editor the palette
    // serves (the text editor, Writer or the page editor), so typing goes on where the keyword went in.
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(caption);
    setFont(QFont(u"VL Gothic"_s, 9));
    setFixedSize(forms::twipsToPixels(widthTwips), forms::twipsToPixels(heightTwips));
    forms::widenToTitle(this);
}

void PaletteWindow::showAtRightEdge(QWindow* editor, int top, bool belowOwnHeight) {
    besideeditor::keepAbove(this, editor);
    // Still one of the program's windows, as when the palettes were ordinary ones: while only the tool
    // windows show (the library and the main window hidden), a box closing must not end the program.
    setAttribute(Qt::WA_QuitOnClose);
    besideeditor::showAtRightEdge(this, top, belowOwnHeight);
}

void PaletteWindow::closeEvent(QCloseEvent* event) {
    // A close that the window system delivers comes from the user; the program's own closes do not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
