#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QPlainTextEdit;
class QToolBar;
class content;

// The text and HTML editor: one part of the selected item, its text (mode Text) or its HTML text written as
// tags (mode Html), with the library's mode deciding which. Everything it and its attachment list write
// is one transaction on the library's connection, begun when it opens, committed by ＯＫ and rolled back
// when it closes any other way. It hides the library while open, with the keyword palettes beside it.
class LM_CONTENTEDIT_EXPORT contenttext : public QWidget {
    Q_OBJECT
public:
    // Opens the editor on the library's item and mode (one at a time). Throws db::Error when the item
    // cannot be read or the transaction cannot begin; the library stays as it was then.
    static contenttext* open(content& library);
    static contenttext* current();  // the open editor, or nullptr

    QToolBar* toolBar;
    QAction* importButton;  // 取込み: the whole text from a file
    QAction* attachButton;  // 添付: the attachment list (text only)
    QAction* okButton;
    QAction* cancelButton;
    QPlainTextEdit* textEdit;

    // The text as it is stored: the editor's characters, lines joined by CR LF.
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit contenttext(content& library);
    void load(content& library);
    void onImport();
    void onAttach();
    void onOk();

    QPointer<content> library_;
    bool htmlMode_ = false;
    bool inTransaction_ = false;
    bool textSaved = false;
};
