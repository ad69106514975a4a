#pragma once

#include "windowparts/Splitter.h"

class QWidget;

namespace xfer {

// The manual merge screen's splitter: the upper pane, the bar and the lower pane one above the other.
// Binding, press and release as the left/right splitter; the drag differs. Sizes in twips.
struct SplitterTopBottom : SplitterState {
    int splitter_total = 0;  // upper pane + bar + lower pane, measured once at binding

    void splitter_init(QWidget* window, QWidget* upperPane, QWidget* splitterBar, QWidget* lowerPane);
    // y: the pointer below the bar's top edge. While dragging, the bar follows it when it stays 300 or more
    // inside the panes' span; the lower pane starts 100 below it and keeps the span's end. Lefts and widths
    // stay. Returns whether the panes moved.
    bool splitter_mouse_move(double y);
};

// Hands the bar's mouse events to the splitter (press, move in twips, release); a child of the bar.
void attachTopBottomBar(QWidget* bar, SplitterTopBottom& splitter);

}  // namespace xfer
