#pragma once

#include <QDialog>

class QPushButton;
namespace grid {
class FlexGrid;
}

// The choice and order of the fields the main grid shows (or, for the print dialog, prints).
class frmDispField : public QDialog {
    Q_OBJECT
public:
    explicit frmDispField(QWidget* parent = nullptr);

    static bool IsPrintMode;  // set by the print dialog; only the caption changes

    // Stores the order and ticks in FIELD and applies them to the main window's grid.
    void UpdateField();

    grid::FlexGrid* fieldGrid;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void LoadFieldGrid();
    void moveUp();
    void moveDown();
};
