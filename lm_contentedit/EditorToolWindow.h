#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QWidget>

class QAction;
class QToolBar;
class QWindow;

// The frame of the small "ツール" window that stands beside an outside editor while it edits an item's
// part: a fixed tool window without a close box, holding only its toolbar of 終了 (store and close) and
// ｷｬﾝｾﾙ (close), kept above the editor. It deletes itself when closed.
class LM_CONTENTEDIT_EXPORT EditorToolWindow : public QWidget {
    Q_OBJECT
public:
    QToolBar* toolBar;
    QAction* finishButton;  // 終了
    QAction* cancelButton;  // ｷｬﾝｾﾙ

protected:
    explicit EditorToolWindow(const QString& objectName);
    // Shows the window above editor (besideeditor::keepAbove), active, at the right edge of the screen below
    // the open palettes.
    void showBeside(QWindow* editor);
};
