#pragma once

#include "lm_contentedit/PaletteWindow.h"
#include "lm_contentedit/lm_contentedit_export.h"

class QListWidget;
class QWindow;
class content;

// The field keyword palette: the book's field names; a double-click inserts "{{name}}" into the editor in
// use (InsertKeyword). One at a time, opened and closed with an editor (Palettes.h).
class LM_CONTENTEDIT_EXPORT contentaddress : public PaletteWindow {
    Q_OBJECT
public:
    // Shows the palette with the names of the library's book, at the top right of the screen, kept above
    // editor (PaletteWindow::showAtRightEdge).
    static contentaddress* open(content& library, QWindow* editor);
    static contentaddress* current();  // the open palette, or nullptr

    QListWidget* fieldList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit contentaddress(content& library);
    void insertCurrent();
};
