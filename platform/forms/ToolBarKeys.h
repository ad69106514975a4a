#pragma once

class QToolBar;

namespace forms {

// Makes a toolbar's commands usable without a mouse: each button of an action (also those added later)
// takes the focus by Tab, never by a click (the control in use keeps its keys), and Space, Return or
// keypad Enter presses the button with the focus. A disabled button is passed over as any control.
// The buttons come last in their window's Tab order, in toolbar order, so the control that has the focus
// on opening stays the same; the order is set again each time the toolbar is shown.
void reachByKeyboard(QToolBar* bar);

}  // namespace forms
