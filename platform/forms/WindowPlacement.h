#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

// Where windows open and who is active once they close. A window opened without a position of its own
// opens centred on the window it belongs to; shown again, it comes back where it was; on the screen in
// both cases.
namespace forms {

// The window a window opened now belongs to: the innermost modal window open, else the active window;
// nullptr when there is none.
QWidget* currentOwner();

// The window manager's frame around a window's client area (title bar and borders): as Qt knows it once the
// window has been framed, else as the window manager has reported it; none until then.
QMargins frameMargins(const QWidget* window);
// The same, and where neither knows yet, the window manager is asked what frame the window will get (its
// native window is made for it, not shown). None where nobody can say (no window manager, offscreen).
QMargins askFrameMargins(QWidget* window);
// Puts a top-level window's frame (whose margins are given) on frame: before it shows or after.
void setFrameGeometry(QWidget* window, const QRect& frame, const QMargins& margins);

// Places a top-level window before it shows. The first time: at least as wide as its title needs
// (titleBarWidth), centred on owner (an owner hidden for the
// while counts; without one, on the primary screen) unless the window was given a position; after that:
// where it last was. Either way the whole frame is kept on the available screen area, narrowed if it
// must be.
void placeWindow(QWidget* window, QWidget* owner);

// placeWindow, then show, raise and activate.
void showWindow(QWidget* window, QWidget* owner);

// The largest rectangle of area that none of taken overlaps (where another window goes beside them); empty
// when nothing is left.
QRect freeArea(const QRect& area, const QList<QRect>& taken);

// The window system leaves no window active when an active one closes: the owner gets activation back
// (when it is still shown; else the innermost modal window open).
void returnActivation(QWidget* owner);

// Marks window as the innermost modal window while it lives on the stack (execModal and message boxes).
class ModalScope {
public:
    explicit ModalScope(QWidget* window);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    QWidget* window_;
};

}  // namespace forms
