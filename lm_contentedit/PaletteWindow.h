#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QWidget>

// The frame of the keyword palettes that stand beside an editor: a small fixed window without a close
// button or owner. Only the program closes it, with its editor; the window manager's close (close keys,
// the task list) is refused. The application's own quit, as at the end of the desktop session, closes it.
class LM_CONTENTEDIT_EXPORT PaletteWindow : public QWidget {
    Q_OBJECT
public:
    // Puts the window's right edge on the right edge of the screen and its top edge top pixels below the
    // screen's top edge; the size stays.
    void placeAtRightEdge(int top);

protected:
    PaletteWindow(const QString& objectName, const QString& caption, int widthTwips, int heightTwips);
    void closeEvent(QCloseEvent* event) override;
};
