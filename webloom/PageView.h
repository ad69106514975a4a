#pragma once

#include <QTextEdit>

// The page being edited, as rich text. Objects that stand for a keyword (an image or a multimedia file
// the merge puts in for each address) show as a labelled placeholder. In a table, Tab goes to the next
// cell (from the last one, to a new row) and Shift+Tab to the one before, as in a word processor.
class PageView : public QTextEdit {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool moveToCell(bool forward);
};
