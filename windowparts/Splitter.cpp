/*
 * Lays out two panes side by side with a draggable bar between them, computing in twips and
 * converting to pixels at each geometry call. BarEvents forwards the bar's mouse events to
 * whichever SplitterState the state function returns at that moment: a left press starts a drag,
 * moves resize the panes, and a release stops it. splitter_layout resets the split to one third of
 * the width.
 */
#include "windowparts/Splitter.h"

#include "platform/forms/Twips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

int px(double twips) { return forms::twipsToPixels(twips); }
double twips(int pixels) { return forms::pixelsToTwips(pixels); }

// The bar's mouse events, sent to the state bound at the moment they come.
class BarEvents : public QObject {
public:
    // The filter is a child of the bar, so it is destroyed with it.
    BarEvents(QWidget* bar, SplitterState& (*state)()) : QObject(bar), state_(state) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                state_().splitter_mouse_down(static_cast<QMouseEvent*>(event)->button());
                // Each handled mouse event is consumed, so the bar itself never acts on it.
                return true;
            case QEvent::MouseMove:
                // The filter sees the bar's own events, so x is measured from the bar's left edge.
                state_().splitter_mouse_move(twips(qRound(static_cast<QMouseEvent*>(event)->position().x())));
                return true;
            case QEvent::MouseButtonRelease:
                state_().splitter_mouse_up();
                return true;
            default:
                return false;
        }
    }

private:
    SplitterState& (*state_)();
};

}  // namespace

void SplitterState::splitter_init(QWidget* window, QWidget* firstPane, QWidget* splitterBar, QWidget* secondPane) {
    form = window;
    first = firstPane;
    bar = splitterBar;
    second = secondPane;
}

void SplitterState::splitter_mouse_down(Qt::MouseButton button) {
    if (button == Qt::LeftButton) dragging = true;
}

void SplitterState::splitter_mouse_up() { dragging = false; }

void SplitterState::splitter_layout() {
    if (!form || !first || !bar || !second) return;
    const double w = twips(form->width());
    const double h = twips(form->height());
    const double top = twips(first->y());
    const double height = std::max(0.0, h - top);
    first->setGeometry(0, px(top), px(w / 3), px(height));
    // With w 3000, the first pane spans 0 to 1000 and the bar 1000 to 1100. The second pane starts
    // at 1050 and is 1950 wide, so it begins under the bar.
    second->setGeometry(px(w / 3 + 50), px(top), px(std::max(0.0, 2 * w / 3 - 50)), px(height));
    bar->setGeometry(px(w / 3), px(top), px(100), px(height));
    bar->setCursor(Qt::SizeHorCursor);
}

bool SplitterState::splitter_mouse_move(double x) {
    if (!dragging || !form || !first || !bar || !second) return false;
    const double w = twips(form->width());
    const double p = twips(bar->x()) + x;
    // The new split is the bar's old left edge plus the pointer offset; with w 3000 it must lie
    // between 500 and 2500.
    if (p < 500 || p > w - 500) return false;
    first->resize(px(p), first->height());
    second->setGeometry(px(p + 50), second->y(), px(w - p - 50), second->height());
    bar->move(px(p), bar->y());
    return true;
}

void attachSplitterBar(QWidget* bar, SplitterState& (*state)()) { new BarEvents(bar, state); }
