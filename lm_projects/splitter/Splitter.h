#pragma once

#include <Qt>

class QWidget;

// The binding of a pane splitter: the window whose client size drives the layout, the first pane, the
// bar the user drags and the second pane, and whether a drag is under way. The layout and the drag
// themselves belong to each window that uses it (left/right or top/bottom).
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
};
