#include "lm_contentedit/PaletteWindow.h"

#include "platform/forms/TitleWidth.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

PaletteWindow::PaletteWindow(const QString& objectName, const QString& caption, int widthTwips, int heightTwips)
    // Never the window with the focus: a click or double-click leaves the keys with the editor the palette
    // serves (the text editor, Writer or the page editor), so typing goes on where the keyword went in.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(caption);
    setFont(QFont(u"VL Gothic"_s, 9));
    // Wide enough for the title bar to show the whole caption.
    setFixedSize(std::max(forms::twipsToPixels(widthTwips), forms::titleBarWidth(*this)), forms::twipsToPixels(heightTwips));
}

void PaletteWindow::showAtRightEdge(int top, bool belowOwnHeight) {
    // The frame is known only once the window manager has framed the window: until then the editor's
    // frame (the window in use) is the best guess, and the window is placed again when its own is known.
    QMargins guess;
    if (const QWidget* active = QApplication::activeWindow(); active && active != this) guess = forms::frameMargins(active);
    placeFrame(guess, top, belowOwnHeight);
    show();
    if (const QMargins known = forms::frameMargins(this); !known.isNull() && known != guess)
        placeFrame(known, top, belowOwnHeight);
}

void PaletteWindow::placeFrame(const QMargins& frame, int top, bool belowOwnHeight) {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->geometry();
    const QSize outer = size().grownBy(frame);
    move(area.x() + area.width() - outer.width(), area.y() + top + (belowOwnHeight ? outer.height() : 0));
}

void PaletteWindow::closeEvent(QCloseEvent* event) {
    // A close that the window system delivers comes from the user; the program's own closes do not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
