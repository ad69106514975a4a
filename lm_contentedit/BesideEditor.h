#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QtGlobal>

class QWidget;
class QWindow;

// The windows that stand beside an editor while it edits an item's part (its tool window and the keyword
// palettes): tool windows at the right edge of the screen that the editor never covers.
namespace besideeditor {

// Makes window, before it first shows, a tool window that stays above editor: transient for the editor's
// window, so the window manager keeps it above the editor and a click in the editor never hides it. Without
// a window to name (nullptr: another program's editor whose window cannot be known) it stays on top of
// every window instead, for as long as it is open (it is open only while its editor runs).
LM_CONTENTEDIT_EXPORT void keepAbove(QWidget* window, QWindow* editor);

// Another program's window by its X11 window id, for the caller to delete; nullptr for 0, or on another
// platform than X11 (then the windows beside it stay on top instead).
LM_CONTENTEDIT_EXPORT QWindow* foreignWindow(quint64 id);

// Shows window with its frame's right edge on the right edge of the screen's work area (the screen less
// panels) and its frame's top edge top pixels below the work area's top edge, plus its own frame height when
// belowOwnHeight; the size stays.
LM_CONTENTEDIT_EXPORT void showAtRightEdge(QWidget* window, int top, bool belowOwnHeight = false);

// Where the frame of a shown window ends at the bottom, in screen pixels (the line below it).
LM_CONTENTEDIT_EXPORT int frameBottom(const QWidget* window);

}  // namespace besideeditor
