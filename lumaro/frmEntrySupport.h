#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The memo window of the entry grid: a long text edited in a box of its own.
class frmEntrySupport : public QDialog {
    Q_OBJECT
public:
    explicit frmEntrySupport(QWidget* parent = nullptr);
    // Shows the text, caret at its end; true with the edited text in *text when OK was pressed.
    bool OpenMemo(QString* text);

    QPlainTextEdit* memoEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
