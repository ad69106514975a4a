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
    const QRect area = s->availableGeometry();
    const QSize outer = window->size().grownBy(frame);
    const QPoint at(area.x() + area.width() - outer.width(), area.y() + top + (belowOwnHeight ? outer.height() : 0));
    forms::setFrameGeometry(window, QRect(at, outer), frame);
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
    // By the frame it will have (the window manager says so before the window shows); where nothing tells,
    // by the frame of the window in use.
    QMargins frame = forms::askFrameMargins(window);
    if (const QWidget* active = QApplication::activeWindow(); frame.isNull() && active && active != window)
        frame = forms::frameMargins(active);
    placeFrame(window, frame, top, belowOwnHeight);
    window->show();
}

int frameBottom(const QWidget* window) {
    return window->geometry().bottom() + 1 + forms::frameMargins(window).bottom();
}

}  // namespace besideeditor
