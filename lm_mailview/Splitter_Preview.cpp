/*
 * Places the grid, bar and tabs in twips: each call turns the form's pixel size into twips and
 * each result back into pixels.
 */
#include "lm_mailview/Splitter_Preview.h"

#include "windowparts/Splitter.h"
#include "platform/forms/Twips.h"

#include <QWidget>

namespace splitter_preview {
namespace {

int px(double twips) { return forms::twipsToPixels(twips); }
double twips(int pixels) { return forms::pixelsToTwips(pixels); }

}  // namespace

void splitter_arrange(SplitterState& s) {
    if (!s.form) return;
    const double w = twips(s.form->width());
    const double h = twips(s.form->height());
    // For a window 9000 twips high the grid gets 3000 and the bar sits at 3000; the tabs start at
    // 3050 with 9000 * 2 / 3 - 600 = 5400.
    s.first->setGeometry(0, s.first->y(), px(w), px(h / 3));
    // A negative height cannot be given: the tabs and the bar then stay where they were.
    const double lower = h * 2 / 3 - 600;
    if (lower < 0) return;
    s.second->setGeometry(0, px(h / 3 + 50), px(w), px(lower));
    s.bar->setGeometry(0, px(h / 3), px(w), px(50));
    s.bar->setCursor(Qt::SizeVerCursor);
}

bool splitter_drag(SplitterState& s, double y) {
    if (!s.dragging || !s.form) return false;
    const double h = twips(s.form->height());
    // y is measured from the bar's own top, so it is added to where the bar is now.
    const double top = twips(s.bar->y()) + y;
    if (top < 500 || top > h - 500) return false;
    s.first->resize(s.first->width(), px(top));
    const double lower = h - top - 50 - 600;
    s.second->move(s.second->x(), px(top + 50));
    // A bar dragged low can leave the tabs no room; they still move but keep their height.
    if (lower >= 0) s.second->resize(s.second->width(), px(lower));
    s.bar->move(s.bar->x(), px(top));
    return true;
}

}  // namespace splitter_preview
