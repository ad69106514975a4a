#pragma once

#include <Qt>

class QWidget;

// The binding of a pane splitter: the window whose client size drives the layout, the first pane, the
// bar the user drags and the second pane, and whether a drag is under way. The left/right layout and drag
// are here; a window with its panes one above the other lays them out itself (the mail preview).
// All sizes in twips of the window's client area.
struct SplitterState {
    QWidget* form = nullptr;
    QWidget* first = nullptr;
    QWidget* bar = nullptr;
    QWidget* second = nullptr;
    bool dragging = false;

    // Keeps the window and the three controls; nothing moves on the screen.
    void splitter_init(QWidget* window, QWidget* firstPane, QWidget* splitterBar, QWidget* secondPane);
    // Only the left button starts a drag; another button leaves the state as it is.
    void splitter_mouse_down(Qt::MouseButton button);
    // Any release ends a drag.
    void splitter_mouse_up();

    // Left/right: the left pane takes the first third of the width from its own top edge down, the bar
    // (100 wide) stands at its right edge and the right pane starts 50 after the bar's left edge and runs
    // to the right edge; the bar shows the west-east arrow. A dragged split is not kept.
    void splitter_layout();
    // While dragging, x being the pointer's place from the bar's left edge: the split follows it when it
    // stays 500 or more from either edge of the window; a place nearer an edge changes nothing.
    // Returns whether the panes moved.
    bool splitter_mouse_move(double x);
};

// Hands the bar's mouse events to the splitter state that state() gives when they come (the binding a
// library renews as its windows are activated): press, move (pointer place in twips) and release. It is
// a child of the bar.
void attachSplitterBar(QWidget* bar, SplitterState& (*state)());
