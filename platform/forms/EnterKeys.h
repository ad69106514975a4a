#pragma once

class QDialog;

namespace forms {

// Return and Enter in a dialog reach its default button only from a plain control such as a text box.
// In a drop-down or a list (a grid, and the editor open in one) they end the choice or the edit there
// and go no further; on a push or tool button with the focus they press that button.
void keepEnterInLists(QDialog* dialog);

// Return and Enter press nothing in the dialog, whatever has the focus: its push buttons are neither
// default nor auto-default and the key goes no further. For windows where a stray Enter must not act (a
// run's stop button); Space and a click still press a button, Escape still rejects.
void keepEnterFromButtons(QDialog* dialog);

}  // namespace forms
