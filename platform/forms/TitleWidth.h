#pragma once

class QWidget;

namespace forms {

// The width a window needs for the window manager to show its whole title beside its icon and buttons
// (Qt sizes a window by its controls alone, and the title bar then cuts the caption short).
int titleBarWidth(const QWidget& window);

}  // namespace forms
