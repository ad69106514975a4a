/*
 * Checks the project navigator's split between the project tree and the job grid: the tree takes a
 * third of the width below the toolbar, the bar follows the left button only, positions nearer
 * than 500 twips to either edge are refused, and any resize restores the third. Sizes are written
 * in twips and turned into pixels, with a 15-twip tolerance where rounding runs through both
 * conversions.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "platform/forms/Twips.h"

#include <QLabel>
#include <QToolBar>
#include <QMouseEvent>

namespace {

// Conversions in both directions, so the expectations can be written in the layout's twips.
int px(double twips) { return forms::twipsToPixels(twips); }
double tw(int pixels) { return forms::pixelsToTwips(pixels); }

class SplitterTest : public ProjectsTest {
protected:
    // A mouse event on the bar at x pixels from its left edge.
    static void onBar(Prj_Nav& nav, QEvent::Type type, int x, Qt::MouseButton button) {
        // Points are local to the bar, so after a move the same x stands for a different window
        // position.
        const QPointF at(x, 5);
        QMouseEvent e(type, at, nav.splitterBar->mapToGlobal(at), button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(nav.splitterBar, &e);
    }
};

TEST_F(SplitterTest, ThePanesTakeAThirdAndTwoThirdsBelowTheToolbar) {
    navigate([&](Prj_Nav& nav) {
        nav.resize(px(9000), px(6000));
        const int top = nav.projectTree->y();
        EXPECT_GE(top, nav.toolBar->height());
        EXPECT_EQ(nav.projectTree->geometry(), QRect(0, top, px(3000), px(6000) - top));
        EXPECT_EQ(nav.splitterBar->geometry(), QRect(px(3000), top, px(100), px(6000) - top));
        // The grid starts 50 twips into the 100-twip bar and ends at the window's right edge: 3050
        // + 5950 = 9000.
        EXPECT_EQ(nav.jobGrid->geometry(), QRect(px(3050), top, px(5950), px(6000) - top));
        EXPECT_EQ(nav.splitterBar->cursor().shape(), Qt::SizeHorCursor);
        nav.reject();
    });
}

TEST_F(SplitterTest, TheBarFollowsALeftDragWithinFiveHundredTwipsOfEitherEdge) {
    navigate([&](Prj_Nav& nav) {
        nav.resize(px(9000), px(6000));
        // Another button starts nothing.
        onBar(nav, QEvent::MouseButtonPress, 0, Qt::RightButton);
        onBar(nav, QEvent::MouseMove, px(1000), Qt::RightButton);
        EXPECT_EQ(nav.splitterBar->x(), px(3000));

        // The press is at x 0, so a move to -1500 takes the bar from 3000 to 1500.
        onBar(nav, QEvent::MouseButtonPress, 0, Qt::LeftButton);
        onBar(nav, QEvent::MouseMove, -px(1500), Qt::LeftButton);
        EXPECT_NEAR(tw(nav.splitterBar->x()), 1500, 15);
        EXPECT_EQ(nav.projectTree->width(), nav.splitterBar->x());
        EXPECT_NEAR(tw(nav.jobGrid->x()), 1550, 15);
        EXPECT_NEAR(tw(nav.jobGrid->x() + nav.jobGrid->width()), 9000, 15);
        // Nearer than 500 to an edge: nothing moves, the bar does not stick to the limit.
        const int before = nav.splitterBar->x();
        // From the bar at 1500, -1100 lands at 400 and +7200 at 8700, each within 500 of an edge
        // of the 9000-wide window.
        onBar(nav, QEvent::MouseMove, -px(1100), Qt::LeftButton);
        EXPECT_EQ(nav.splitterBar->x(), before);
        onBar(nav, QEvent::MouseMove, px(7200), Qt::LeftButton);
        EXPECT_EQ(nav.splitterBar->x(), before);
        // Any release ends the drag.
        onBar(nav, QEvent::MouseButtonRelease, 0, Qt::MiddleButton);
        onBar(nav, QEvent::MouseMove, px(1000), Qt::LeftButton);
        EXPECT_EQ(nav.splitterBar->x(), before);
        // A resize puts the split back at a third.
        nav.resize(px(6000), px(6000));
        EXPECT_EQ(nav.splitterBar->x(), px(2000));
        nav.reject();
    });
}

TEST_F(SplitterTest, ANarrowWindowTakesNoDragPosition) {
    navigate([&](Prj_Nav& nav) {
        nav.setMinimumSize(0, 0);
        // At 900 wide the tree takes 300; no position is 500 from both edges, so each move below,
        // to 0, 300, 400 or 600, is refused.
        nav.resize(px(900), px(3000));
        EXPECT_EQ(nav.projectTree->width(), px(300));
        onBar(nav, QEvent::MouseButtonPress, 0, Qt::LeftButton);
        for (int x : {-px(300), 0, px(100), px(300)}) {
            onBar(nav, QEvent::MouseMove, x, Qt::LeftButton);
            EXPECT_EQ(nav.splitterBar->x(), px(300)) << x;
        }
        nav.reject();
    });
}

}  // namespace
