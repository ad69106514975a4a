#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QWidget>

class QWindow;

// The frame of the keyword palettes that stand beside an editor: a small fixed tool window without a close
// button, kept above its editor (BesideEditor.h), shown without taking activation from the editor and never
// taking the focus from it. Only the program closes it, with its editor; the window manager's close (close
// keys, the task list) is refused. The application's own quit, as at the end of the desktop session, closes it.
class LM_CONTENTEDIT_EXPORT PaletteWindow : public QWidget {
    Q_OBJECT
public:
    // The window is its designed size, wider where its title needs it; its contents fill that width less
    // the designed space at the right.
    // Shows the window above editor (besideeditor::keepAbove) with its frame's right edge on the right edge
    // of the screen and its frame's top edge top pixels below the screen's top edge, plus its own frame
    // height when belowOwnHeight; the size stays.
    void showAtRightEdge(QWindow* editor, int top, bool belowOwnHeight = false);

protected:
    PaletteWindow(const QString& objectName, const QString& caption, int widthTwips, int heightTwips);
    void closeEvent(QCloseEvent* event) override;
};
