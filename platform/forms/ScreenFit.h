#pragma once

#include <QRect>
#include <QSize>

// Keeping a stored window position on the screen the program now runs on.
namespace forms {

// window moved, and narrowed or lowered where it is larger, so that it lies inside available; it never
// becomes smaller than minimum (it then starts at available's top left). An empty available (no screen)
// leaves it as it is.
QRect keepOnScreen(const QRect& window, const QRect& available, const QSize& minimum = QSize());

// The available area (without panels) of the screen that holds window's centre, else of the primary
// screen; empty without a screen.
QRect availableScreenArea(const QRect& window);

}  // namespace forms
