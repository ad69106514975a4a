#pragma once

class QWidget;

namespace forms {

// The open state of a window's input method. Linux input methods (IBus, Fcitx) have no portable call
// that opens or closes them for a window, so the requested state is recorded on the window, where the
// windows that set it read it back. A null window has no input context: nothing is set, and it reads closed.
void setImeOpen(QWidget* window, bool open);
bool imeOpen(const QWidget* window);

}  // namespace forms
