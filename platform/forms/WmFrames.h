#pragma once

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

// What the window manager says about the frames it draws around top-level windows (X11 with an EWMH window
// manager: _NET_FRAME_EXTENTS). Elsewhere (offscreen, no window manager) nothing is known: every answer is
// nullopt, and windows stand without a frame.
namespace forms::wm {

// The frame around window's client area as the window manager has set it; nullopt before it has. With
// ask, a window not framed yet is created (its native window, not shown) and the window manager asked what
// frame it will get (_NET_REQUEST_FRAME_EXTENTS), waiting a moment for the answer.
std::optional<QMargins> frameExtents(QWidget* window, bool ask);
std::optional<QMargins> frameExtents(const QWidget* window);

// The frame the window manager gives another program's main window (a normal top-level window), asked
// with a window of ours that never shows.
std::optional<QMargins> normalWindowFrame();

// Where the X server has window's client area on the screen now, once a window manager has taken the window
// (WM_STATE); nullopt before, and without a native window.
std::optional<QRect> clientOnScreen(const QWidget* window);

// Puts another program's top-level window (by its X11 id) with its client area on client. A window manager
// that has not taken the window yet would place it anew when it does: the move waits a moment for it, and
// then asks the window manager itself (_NET_MOVERESIZE_WINDOW), giving the client area's place. False where
// there is no X11 window system.
bool moveClientArea(quint64 window, const QRect& client);

}  // namespace forms::wm
