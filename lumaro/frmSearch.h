#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace grid {
class FlexGrid;
}

// The quick search: finds the next row of the main window's grid holding the keywordEdit in any cell.
// One modeless window without owner.
class frmSearch : public QWidget {
    Q_OBJECT
public:
    // The one window, made on first use, searching the grid given.
    static frmSearch& instance(grid::FlexGrid* list);
    static void unload();  // closes and forgets the window

    QLineEdit* keywordEdit;
    QCheckBox* fromTopCheck;
    QCheckBox* markFoundCheck;
    QPushButton* findNextButton;
    QPushButton* stopButton;

    void findNext();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    explicit frmSearch(grid::FlexGrid* list);
    void keepClearOfCurrentRow();
    grid::FlexGrid* list_;
    QString LastKeyword;
    qint64 NextRow = 0;  // in grid rows counted from 1; -1 after a search that found nothing
};
