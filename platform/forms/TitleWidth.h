#pragma once

class QFont;
class QWidget;

namespace forms {

// The face a window manager draws titles in, as near as the program can know it: a bold sans face (its
// Japanese from the machine's fallback, as the window manager's own comes) at least as large as the window's
// font.
QFont titleBarFont(const QWidget& window);

// The width a window needs for the window manager to show its whole title beside its icon and buttons
// (Qt sizes a window by its controls alone, and the title bar then cuts the caption short).
int titleBarWidth(const QWidget& window);

// Widens a top-level window narrower than titleBarWidth to it, a window of a fixed size too (its least and
// greatest widths follow). Every window placed by placeWindow gets it; a window shown another way (a tool
// window beside the page editor) calls it itself.
void widenToTitle(QWidget* window);

}  // namespace forms
