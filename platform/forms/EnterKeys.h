#pragma once

class QAbstractButton;
class QDialog;
class QPushButton;

namespace forms {

// Return and Enter in a dialog reach its default button only from a plain control such as a text box.
// In a drop-down or a list (a grid, and the editor open in one) they end the choice or the edit there
// and go no further; on a push or tool button with the focus they press that button.
void keepEnterInLists(QDialog* dialog);

// Return and Enter press nothing in the dialog, whatever has the focus: its push buttons are neither
// default nor auto-default and the key goes no further. For windows where a stray Enter must not act (a
// run's stop button); Space and a click still press a button, Escape still rejects.
void keepEnterFromButtons(QDialog* dialog);

// From now on, each dialog of the process as it shows (Qt's own boxes apart): its OK (the default button
// it set, else an auto-default push button captioned OK) is the default and no other push button is auto-default, so
// Enter from a text box presses OK and never a side button ("...", 追加). A dialog without either has no
// default: Enter from a text box presses nothing. A push button with the focus still takes Enter itself.
void pressOkOnEnter();

// Whether pressOkOnEnter settles the dialog: a window, not one of Qt's own boxes nor keepEnterFromButtons'.
bool settlesEnter(const QDialog* dialog);

// The dialog's OK as pressOkOnEnter finds it (the default the window chose counts as its OK); nullptr
// when it has none.
QPushButton* okButtonOf(const QDialog* dialog);

// Whether the button is captioned OK ("OK", "ＯＫ", "OK(&O)"…).
bool captionedOk(const QAbstractButton* button);

}  // namespace forms
