#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QWidget>

class QAction;
class QToolBar;

// The frame of the small "ツール" window that stands beside an outside editor while it edits an item's
// part: a fixed tool window without a close box, holding only its toolbar of 終了 (store and close) and
// ｷｬﾝｾﾙ (close). It deletes itself when closed.
class LM_CONTENTEDIT_EXPORT EditorToolWindow : public QWidget {
    Q_OBJECT
public:
    QToolBar* toolBar;
    QAction* finishButton;  // 終了
    QAction* cancelButton;  // ｷｬﾝｾﾙ

protected:
    explicit EditorToolWindow(const QString& objectName);
};
