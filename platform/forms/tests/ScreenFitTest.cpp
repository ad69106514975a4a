/*
 * Tests forms::keepOnScreen, which moves a window rectangle into an available area and shrinks it
 * to fit, though never below an optional minimum size, and forms::availableScreenArea, which picks
 * the area of the screen holding a rectangle.
 */
#include "platform/forms/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// For example, a window at x 1000 and width 600 ends at 1600, past 1280, so it moves to x 680. On
// the second screen both edges overflow: x goes to 3200−600=2600, y to 1024−500=524. An empty area
// leaves the rectangle unchanged.
TEST(ScreenFit, KeepsTheWindowOnTheAvailableArea) {
    const QRect screen(0, 0, 1280, 720);
    const QRect belowPanel(0, 32, 1280, 688);
    const QRect secondScreen(1920, 0, 1280, 1024);
    const QSize minimum(400, 400);
    const struct {
        const char* name;
        QRect window;
        QRect available;
        QRect expected;
    } cases[] = {
        {"fits: stays", {67, 67, 433, 433}, screen, {67, 67, 433, 433}},
        {"right edge off: moved left", {1000, 100, 600, 500}, screen, {680, 100, 600, 500}},
        {"bottom off: moved up", {100, 400, 600, 500}, screen, {100, 220, 600, 500}},
        {"left and top off: moved in", {-300, -50, 600, 500}, screen, {0, 0, 600, 500}},
        // A position stored at 1x on a large screen, read at 1.5x on a small one.
        {"larger than the screen: fitted", {100, 100, 1800, 1000}, screen, {0, 0, 1280, 720}},
        {"under a top panel", {100, 0, 600, 500}, belowPanel, {100, 32, 600, 500}},
        {"on a second screen", {3000, 900, 600, 500}, secondScreen, {2600, 524, 600, 500}},
        {"no screen: unchanged", {5000, 5000, 600, 500}, QRect(), {5000, 5000, 600, 500}},
    };
    for (const auto& c : cases) EXPECT_EQ(forms::keepOnScreen(c.window, c.available, minimum), c.expected) << c.name;
}

// A 400×400 minimum on a 320×240 area keeps the top left at the area's origin and overflows to the
// right and bottom. Without a minimum, the window fits the area exactly.
TEST(ScreenFit, NeverBelowTheMinimumSize) {
    // A screen smaller than the window may be: the top left stays visible.
    EXPECT_EQ(forms::keepOnScreen(QRect(50, 50, 600, 600), QRect(0, 0, 320, 240), QSize(400, 400)),
              QRect(0, 0, 400, 400));
    EXPECT_EQ(forms::keepOnScreen(QRect(50, 50, 600, 600), QRect(0, 0, 320, 240)), QRect(0, 0, 320, 240));
}

// A rectangle lying on no screen falls back to the primary screen's available area.
TEST(ScreenFit, TheAreaIsThatOfTheScreenHoldingTheWindow) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(forms::availableScreenArea(QRect(10, 10, 100, 100)), primary->availableGeometry());
    // Nowhere on any screen: the primary one.
    EXPECT_EQ(forms::availableScreenArea(QRect(-90000, -90000, 100, 100)), primary->availableGeometry());
}

}  // namespace
