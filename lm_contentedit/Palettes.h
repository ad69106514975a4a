#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QList>
#include <QString>

class QWidget;
class QWindow;
class content;

// The two keyword palettes that stand beside an editor while an item's part is written: the field
// keyword palette (contentaddress) and the substitution keyword palette.
namespace palettes {

// Shows the field palette, then the substitution palette, modeless, kept above editor (the editor's
// window; nullptr for an editor whose window cannot be known: then on top), and raises both.
LM_CONTENTEDIT_EXPORT void showPalettes(content& library, QWindow* editor);
// The open palettes, the field palette first.
LM_CONTENTEDIT_EXPORT QList<QWidget*> openPalettes();
// Closes the substitution palette, then the field palette (those that are open).
LM_CONTENTEDIT_EXPORT void unloadPalettes();
// Brings the palettes to the top of the window order, the substitution palette last, without moving them.
LM_CONTENTEDIT_EXPORT void RaisePalettes();

// Puts a keyword into the editor that the library's mode names: Text and Html the text editor, at its
// caret in place of its selection; Word the Word document; PageEditor the page editor. Any other mode, no
// editor or a failure inserts nothing, and nothing is shown. The text editor gets the focus back; the
// palettes never take it from the other editors.
LM_CONTENTEDIT_EXPORT void InsertKeyword(const QString& keyword);

}  // namespace palettes
