#include "platform/forms/WindowPlacement.h"

#include "platform/forms/AreaBeside.h"

#include "platform/forms/ScreenFit.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/WmFrames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace forms {
namespace {

constexpr char kPlaced[] = "forms_placed";

QList<QPointer<QWidget>>& modalStack() {
    static QList<QPointer<QWidget>> stack;
    return stack;
}

// Activation arrives from the window system later; until it has, the window last handed activation
// is the one in use.
QPointer<QWidget>& activationPending() {
    static QPointer<QWidget> window;
    return window;
}

QWidget* innermostModal() {
    const QList<QPointer<QWidget>>& stack = modalStack();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        QWidget* window = stack[i].data();
        if (window && window->isVisible()) return window;
    }
    return QApplication::activeModalWidget();
}

// Where nobody can say (no window manager that reports frames), the owner's frame is the best guess (none
// without an owner).
QMargins guessedFrame(QWidget* window, const QWidget* owner) {
    const QMargins own = askFrameMargins(window);
    if (!own.isNull() || !owner) return own;
    return frameMargins(owner);
}

// The frame of a shown window as it stands: once the window manager has it, where the X server has the client
// area, which Qt hears of later; before, where it was put.
QRect frameOnScreen(const QWidget* window) {
    const QRect client = wm::clientOnScreen(window).value_or(window->geometry());
    return client.marginsAdded(frameMargins(window));
}

}  // namespace

QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
    if (!known.isNull()) return known;
    return wm::frameExtents(window).value_or(known);
}

QMargins askFrameMargins(QWidget* window) {
    const QMargins known = frameMargins(window);
    if (!known.isNull()) return known;
    return wm::frameExtents(window, true).value_or(known);
}

void setFrameGeometry(QWidget* window, const QRect& frame, const QMargins& margins) {
    // The client area, which Qt puts where it is asked to whether or not the window exists natively yet; a
    // frame position given to move() holds only until the window is created. A window never sized by hand
    // stays so: showing it still fits it to its contents.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    const QSize before = window->size();
    window->setGeometry(frame.marginsRemoved(margins));
    if (!sized && window->size() == before) window->setAttribute(Qt::WA_Resized, false);
}

QWidget* currentOwner() {
    if (QWidget* modal = innermostModal()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* pending = activationPending().data();
    return pending && pending->isVisible() ? pending : nullptr;
}

void placeWindow(QWidget* window, QWidget* owner) {
    if (!window || !window->isWindow() || window->isVisible()) return;
    if (owner) owner = owner->window();
    // An owner hidden while its window is open (as the main window behind the content library) still
    // has its place; one never shown has none.
    if (owner == window || (owner && !owner->testAttribute(Qt::WA_WState_Created))) owner = nullptr;

    const bool first = !window->property(kPlaced).toBool();
    window->setProperty(kPlaced, true);
    window->ensurePolished();
    if (first && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    if (first) widenToTitle(window);

    const QMargins margins = guessedFrame(window, owner);
    QRect frame(window->pos(), window->size().grownBy(margins));  // pos() is the frame's for a window
    if (first && !window->testAttribute(Qt::WA_Moved)) {
        QRect around;
        if (owner) around = owner->isVisible() ? frameOnScreen(owner) : owner->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen()) around = screen->availableGeometry();
        if (around.isValid()) frame.moveCenter(around.center());
    }
    const QRect fitted = keepOnScreen(frame, availableScreenArea(frame), window->minimumSize().grownBy(margins));
    setFrameGeometry(window, fitted, margins);  // also tells the window manager the position is ours
}

void showWindow(QWidget* window, QWidget* owner) {
    placeWindow(window, owner);
    window->show();
    window->raise();
    window->activateWindow();
}

QRect areaBeside(const QList<const QWidget*>& windows) {
    if (windows.isEmpty()) return {};
    const QScreen* screen = windows.first()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    QList<QRect> frames;
    for (const QWidget* w : windows)
        if (w->isVisible()) frames << frameOnScreen(w);
    const QRect free = freeArea(screen->availableGeometry(), frames);
    if (free.isEmpty()) return {};
    return free.marginsRemoved(wm::normalWindowFrame().value_or(frameMargins(windows.first())));
}

QRect freeArea(const QRect& area, const QList<QRect>& taken) {
    // The largest free rectangle has each edge on the area's edge or against a taken rectangle.
    QList<int> lefts{area.left()}, rights{area.right()}, tops{area.top()}, bottoms{area.bottom()};
    for (const QRect& t : taken) {
        lefts << t.right() + 1;
        rights << t.left() - 1;
        tops << t.bottom() + 1;
        bottoms << t.top() - 1;
    }
    QRect best;
    const auto size = [](const QRect& r) { return r.isEmpty() ? 0LL : qint64(r.width()) * r.height(); };
    for (int l : lefts)
        for (int r : rights)
            for (int t : tops)
                for (int b : bottoms) {
                    const QRect candidate(QPoint(l, t), QPoint(r, b));
                    if (size(candidate) <= size(best) || !area.contains(candidate)) continue;
                    const auto overlaps = [&](const QRect& w) { return w.intersects(candidate); };
                    if (std::none_of(taken.begin(), taken.end(), overlaps)) best = candidate;
                }
    return best;
}

void returnActivation(QWidget* owner) {
    if (owner) owner = owner->window();
    if (!owner || !owner->isVisible()) owner = innermostModal();
    if (!owner) return;
    activationPending() = owner;
    owner->activateWindow();
}

ModalScope::ModalScope(QWidget* window) : window_(window) { modalStack().append(window); }

ModalScope::~ModalScope() {
    QList<QPointer<QWidget>>& stack = modalStack();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i] == window_ || !stack[i]) stack.removeAt(i);
    }
}

}  // namespace forms
