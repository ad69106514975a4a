/*
 * Tests the preview's twips layout and splitter drag. SetUp loads the fixture's addresses with
 * content 1, shows the window and sizes it to 9000 by 9000 twips. mouse sends events straight to
 * the bar, with y given in twips from the bar's top and x fixed at 5 pixels. The pixel and twip
 * conversions round, so dragged positions are compared within 15 twips.
 */
#include "lm_mailview/tests/PreviewFixture.h"

#include "platform/forms/Twips.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

double tw(int pixels) { return forms::pixelsToTwips(pixels); }
int px(double twips) { return forms::twipsToPixels(twips); }

class LayoutTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        content(1, u"x"_s, u"<p>x</p>"_s);
        w.basContentNO = u"1"_s;
        w.basConnStr = book;
        w.basSQL = u"SELECT * FROM ADDRESS"_s;
        w.Load();
        w.show();
        sized(9000, 9000);
    }
    void sized(double width, double height) {
        w.resize(px(width), px(height));
        QCoreApplication::processEvents();
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, double yTwips) {
        // Sent to the bar, so the position is in the bar's coordinates; a release carries no
        // buttons held.
        const QPointF at(5, px(yTwips));
        QMouseEvent e(type, at, w.splitterBar->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(w.splitterBar, &e);
    }
    void drag(double yTwips) { mouse(QEvent::MouseMove, Qt::LeftButton, yTwips); }

    lm_mailviewFrom w;
};

}  // namespace

TEST_F(LayoutTest, TheGridTakesAThirdAndTheTabsTheRest) {
    // At 9000 twips high the grid is 3000, the tabs are 9000 * 2 / 3 - 600 = 5400, and the views
    // are 9000 - 250 by 5400 - 500. The close button sits at 9000 - 1500, 9000 - 500.
    EXPECT_EQ(w.addressGrid->geometry(), QRect(0, 0, px(9000), px(3000)));
    EXPECT_EQ(w.splitterBar->geometry(), QRect(0, px(3000), px(9000), px(50)));
    EXPECT_EQ(w.previewTabs->geometry(), QRect(0, px(3050), px(9000), px(5400)));
    EXPECT_EQ(w.textView->size(), QSize(px(9000 - 250), px(5400 - 500)));
    EXPECT_EQ(w.htmlView->size(), w.textView->size());
    EXPECT_EQ(w.closeButton->pos(), QPoint(px(7500), px(8500)));
    EXPECT_EQ(w.closeButton->size(), QSize(px(1335), px(375)));
    EXPECT_EQ(w.splitterBar->cursor().shape(), Qt::SizeVerCursor);
}

// A right press starts no drag; after a left press a move of -1500 puts the bar at 3000 - 1500 =
// 1500. The tabs then start at 1550 and are 9000 - 1500 - 50 - 600 = 6850 high.
TEST_F(LayoutTest, TheBarFollowsALeftDragWithinItsLimits) {
    mouse(QEvent::MouseButtonPress, Qt::RightButton, 0);
    drag(-1500);
    EXPECT_EQ(w.splitterBar->y(), px(3000)) << "a right button starts no drag";

    mouse(QEvent::MouseButtonPress, Qt::LeftButton, 0);
    drag(-1500);  // bar top 3000 - 1500
    EXPECT_NEAR(tw(w.splitterBar->y()), 1500, 15);
    EXPECT_NEAR(tw(w.addressGrid->height()), 1500, 15);
    EXPECT_NEAR(tw(w.previewTabs->y()), 1550, 15);
    EXPECT_NEAR(tw(w.previewTabs->height()), 9000 - 1500 - 50 - 600, 15);
    EXPECT_NEAR(tw(w.textView->height()), 9000 - 1500 - 650 - 500, 15);

    const int before = w.splitterBar->y();
    // 1500 - 1100 = 400 is above the 500 limit, so the bar stays put.
    drag(-1100);  // 400: above the upper limit
    EXPECT_EQ(w.splitterBar->y(), before);
    // This lands at 8600, below the window's height less 500 = 8500, so the bar again stays put.
    drag(8600 - tw(before));  // below ScaleHeight - 500
    EXPECT_EQ(w.splitterBar->y(), before);
    drag(510 - tw(before));  // next to the limit
    EXPECT_NEAR(tw(w.splitterBar->y()), 510, 15);

    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 0);
    const int released = w.splitterBar->y();
    drag(3000);
    EXPECT_EQ(w.splitterBar->y(), released);

    // A resize re-runs the arrangement: 6000 / 3 = 2000.
    sized(9000, 6000);  // a resize puts the bar back at one third
    EXPECT_EQ(w.splitterBar->y(), px(2000));
}

// At 600 twips high the grid gets 200, but the tabs would get 400 - 600 < 0, so the tabs and bar
// keep their old places. The button still moves to 6000 - 1500, 600 - 500.
TEST_F(LayoutTest, AWindowTooLowForTheTabsPlacesOnlyTheGridAndTheButton) {
    const QRect tabs = w.previewTabs->geometry();
    const QRect bar = w.splitterBar->geometry();
    sized(6000, 600);
    EXPECT_EQ(w.addressGrid->height(), px(200));
    EXPECT_EQ(w.previewTabs->geometry(), tabs);
    EXPECT_EQ(w.splitterBar->geometry(), bar);
    EXPECT_EQ(w.closeButton->pos(), QPoint(px(4500), px(100)));
}

// Only press, move and release are taken by the bar's filter; key, focus, enter, show and paint
// events pass on, and the drag begun by the press still runs afterwards.
TEST_F(LayoutTest, TheBarPassesOtherEventsOnAndStillFollowsTheMouse) {
    // The bar sees far more than mouse events; none of them moves it or is taken as a drag.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, 0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(w.splitterBar, &key);
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(w.splitterBar, &focusIn);
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(w.splitterBar, &focusOut);
    const QPointF at(5, 5);
    QEnterEvent enter(at, at, w.splitterBar->mapToGlobal(at));
    QCoreApplication::sendEvent(w.splitterBar, &enter);
    w.splitterBar->hide();
    w.splitterBar->show();
    w.splitterBar->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.splitterBar->y(), px(3000));

    drag(-1500);
    EXPECT_NEAR(tw(w.splitterBar->y()), 1500, 15) << "the drag begun before them goes on";
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 0);
}
