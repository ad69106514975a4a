#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

// Windows as the X server and the window manager have them, ours and other programs' alike (xwininfo and
// xprop, Debian x11-utils), for tests on a private display.
namespace formstesting {

// The X11 windows whose name contains title, top-level client windows first.
QList<quint64> windowsNamed(const QString& title);

// A window's frame on the screen: its client area where the X server has it, grown by the frame the window
// manager reports for it (_NET_FRAME_EXTENTS; none without a window manager). Empty when it is not there.
QRect frameOnScreen(quint64 window);

// Waits until the window manager shows window as a normal window (WM_STATE Normal), up to ms; false when
// it never did.
bool waitUntilManaged(quint64 window, int ms = 5000);

// The frame of the first window named title that the window manager shows (another program's, such as
// Writer's document window), once it stands still (the same twice in a row), handling events meanwhile; empty
// when there is none within ms.
QRect settledFrameOf(const QString& title, int ms = 20000);

// The frame the window manager reports for a window, (-1,-1,-1,-1) when it reports none.
QMargins reportedFrame(quint64 window);

}  // namespace formstesting
