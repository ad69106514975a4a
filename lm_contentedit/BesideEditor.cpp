#include "lm_contentedit/BesideEditor.h"

#include "platform/forms/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace besideeditor {
namespace {

void placeFrame(QWidget* window, const QMargins& frame, int top, bool belowOwnHeight) {
    const QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->geometry();
    const QSize outer = window->size().grownBy(frame);
    window->move(area.x() + area.width() - outer.width(),
                 area.y() + top + (belowOwnHeight ? outer.height() : 0));
}

}  // namespace

void keepAbove(QWidget* window, QWindow* editor) {
    // The flags first: changing them later would make the window anew, without its transient parent.
    Qt::WindowFlags flags = (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool;
    flags.setFlag(Qt::WindowStaysOnTopHint, editor == nullptr);
    window->setWindowFlags(flags);
    window->winId();
    window->windowHandle()->setTransientParent(editor);
}

QWindow* foreignWindow(quint64 id) {
    if (id == 0 || !QGuiApplication::platformName().startsWith(u"xcb")) return nullptr;
    return QWindow::fromWinId(static_cast<WId>(id));
}

void showAtRightEdge(QWidget* window, int top, bool belowOwnHeight) {
    // The frame is known only once the window manager has framed the window: until then the frame of the
    // window in use is the best guess, and the window is placed again when its own is known.
    QMargins guess;
    if (const QWidget* active = QApplication::activeWindow(); active && active != window)
        guess = forms::frameMargins(active);
    placeFrame(window, guess, top, belowOwnHeight);
    window->show();
    if (const QMargins known = forms::frameMargins(window); !known.isNull() && known != guess)
        placeFrame(window, known, top, belowOwnHeight);
}

int frameBottom(const QWidget* window) {
    return window->geometry().bottom() + 1 + forms::frameMargins(window).bottom();
}

}  // namespace besideeditor
