#pragma once

#include <QDialog>

class QPushButton;
namespace grid {
class FlexGrid;
}

// Adds an address or changes one, in a grid of every field with its value.
class frmEntryRecord : public QDialog {
    Q_OBJECT
public:
    explicit frmEntryRecord(QWidget* parent = nullptr);

    void Add();
    void Update(int addressNo);
    // The number of the address OK stored (added or changed); 0 when nothing was stored.
    int savedAddressNo() const { return SavedAddressNo; }

    grid::FlexGrid* entryGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* continueButton;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitEntryGrid();
    void fitValueColumn();
    void save();
    QString textAt(int row, int col) const;

    int EntryAddressNo = 0;
    int SavedAddressNo = 0;
};
