/*
 * Fits a stored window rectangle inside a screen's available area, one axis at a time, and picks
 * which screen's area to use.
 */
#include "platform/forms/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace forms {
namespace {

// One axis: the length fitted to the room (not below the minimum), the start moved inside it.
void fitAxis(int start, int length, int roomStart, int roomLength, int minimum, int* outStart, int* outLength) {
    *outLength = std::max(std::min(length, roomLength), minimum);
    *outStart = std::max(roomStart, std::min(start, roomStart + roomLength - *outLength));
}

}  // namespace

QRect keepOnScreen(const QRect& window, const QRect& available, const QSize& minimum) {
    if (available.isEmpty()) return window;
    int x = 0, y = 0, width = 0, height = 0;
    // Example: a 500-wide window at x 1800 on an area from 0 to 1920 keeps width 500 and starts at
    // 1420; a 2500-wide one becomes 1920 wide at 0.
    fitAxis(window.x(), window.width(), available.x(), available.width(), std::max(0, minimum.width()), &x, &width);
    fitAxis(window.y(), window.height(), available.y(), available.height(), std::max(0, minimum.height()), &y,
            &height);
    return QRect(x, y, width, height);
}

QRect availableScreenArea(const QRect& window) {
    QScreen* screen = QGuiApplication::screenAt(window.center());
    // Null when no screen holds the centre point.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace forms
