/*
 * Keeps a splitter's window and its three controls, and tracks whether a left-button drag is under
 * way; no widget is moved.
 */
#include "lm_projects/splitter/Splitter.h"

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
