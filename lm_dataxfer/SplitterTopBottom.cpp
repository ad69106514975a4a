/*
 * Drives a top/bottom splitter drag. A BarEvents filter on the bar consumes its mouse press, move
 * and release and hands them to SplitterTopBottom, converting the pointer's y to twips.
 * splitter_init measures the span once, and splitter_mouse_move resizes the upper pane and moves
 * the bar and the lower pane within it.
 */
#include "lm_dataxfer/SplitterTopBottom.h"

#include "platform/forms/Twips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace xfer {

namespace {

int px(double twips) { return forms::twipsToPixels(twips); }
double twips(int pixels) { return forms::pixelsToTwips(pixels); }

class BarEvents : public QObject {
public:
    // Parented to the bar, so the filter is deleted with it.
    BarEvents(QWidget* bar, SplitterTopBottom& s) : QObject(bar), s_(s) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                s_.splitter_mouse_down(static_cast<QMouseEvent*>(event)->button());
                // Consumed: the bar itself never sees these mouse events.
                return true;
            case QEvent::MouseMove:
                // y is relative to the bar widget; it is rounded to pixels before conversion.
                s_.splitter_mouse_move(twips(qRound(static_cast<QMouseEvent*>(event)->position().y())));
                return true;
            case QEvent::MouseButtonRelease:
                s_.splitter_mouse_up();
                return true;
            default:
                return false;
        }
    }

private:
    SplitterTopBottom& s_;
};

}  // namespace

void SplitterTopBottom::splitter_init(QWidget* window, QWidget* upperPane, QWidget* splitterBar, QWidget* lowerPane) {
    SplitterState::splitter_init(window, upperPane, splitterBar, lowerPane);
    // Example: panes of 2000 and 3000 twips with a 100-twip bar give a splitter_total of 5100.
    splitter_total = int(std::lround(twips(upperPane->height()) + twips(splitterBar->height()) + twips(lowerPane->height())));
    splitterBar->setCursor(Qt::SizeVerCursor);
}

bool SplitterTopBottom::splitter_mouse_move(double y) {
    // The cursor is set on every move, even when not dragging.
    if (bar) bar->setCursor(Qt::SizeVerCursor);
    if (!dragging || !first || !bar || !second) return false;
    const double top = twips(first->y());
    const double p = twips(bar->y()) + y;
    // Example: top 0 and total 5100 allow a bar top from 300 to 4800; outside that range nothing
    // moves.
    if (p < top + 300 || p > top + splitter_total - 300) return false;
    const double upper = p - top;
    first->resize(first->width(), px(upper));
    // Example: p = 1000 puts the lower pane at 1100 with a height of 5100 − 1000 − 100 = 4000.
    second->setGeometry(second->x(), px(p + 100), second->width(), px(splitter_total - upper - 100));
    bar->move(bar->x(), px(p));
    return true;
}

void attachTopBottomBar(QWidget* bar, SplitterTopBottom& splitter) { new BarEvents(bar, splitter); }

}  // namespace xfer
