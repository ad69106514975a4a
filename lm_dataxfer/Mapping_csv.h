#pragma once

#include "lm_dataxfer/ModeSetup.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
namespace grid {
class FlexGrid;
}

namespace xfer {
struct TransferSession;
}

// The mapping screen, hub of every transfer: the book's fields on the left, the mapping grid on the
// right (the session's mapping holds both). Merge and import map fields onto the source columns and mark the
// keys; export builds and orders the output columns. From here the sources are chosen, the records
// browsed, and the run started.
class Mapping_csv : public QDialog {
    Q_OBJECT
public:
    explicit Mapping_csv(xfer::TransferSession& session);

    // The columns and buttons of the transfer's kind; the field list read again when the transfer is
    // on another book than the one it was read from.
    void setMode(xfer::TransferMode mode);
    // Shows the two lists as the session's mapping holds them; 実行 is on exactly when the grid has rows.
    void showMapping();
    // A profile opened again: its stored mapping onto the grid when the grid is empty (merge and import:
    // one row per stored source column, until the sources are chosen).
    void showStoredMapping();

    // The commands, as their buttons run them.
    void onMap();
    void onAddField();
    void onOutput();
    void onUp();
    void onDown();
    // Export: the selected rows (or the dragged one alone) dropped before the row at gap.
    void onDropRows(int draggedRow, int gap);
    void onReset();
    void onRun();
    // Back left the screen hidden: dropping it (the profile window's close) first asks about a grid
    // with mapped fields that differs from the profile's stored mapping. False when that is cancelled.
    bool mayDropHidden();

    grid::FlexGrid* fieldList() const { return fieldList_; }
    grid::FlexGrid* mappingGrid() const { return mappingGrid_; }

public Q_SLOTS:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadFields();
    void setUpGrid();
    void applyActivationRule();
    void applyClickRule();
    void applyCurrentCellRule();
    void applySourceState();
    void fixKeyAndMethodWidths();
    void onGridCellChanged(int row, int col);
    void onMoveRecord(bool forward);
    void onFileSetup();
    void onBack();
    void onAbort();
    // Leaving the screen drops a grid not stored: asked first when it differs from the stored mapping.
    bool mayLeave();
    static void selectRows(grid::FlexGrid* grid, const QList<int>& rows);
    void stepDown(grid::FlexGrid* grid);
    void showMoved(const QList<int>& moved);
    bool hasRows() const;
    void message(const QString& text);

    // Run: export's output file, and merge and import's checks; false ends the command.
    bool chooseExportFile(QString* path);
    bool checkMapping();
    void storeMapping();
    void handOver(const QString& exportPath);

    xfer::TransferSession& session_;
    grid::FlexGrid* fieldList_;
    grid::FlexGrid* mappingGrid_;
    QPushButton* mapButton_;
    QPushButton* addFieldButton_;
    QPushButton* outputButton_;
    QPushButton* resetButton_;
    QPushButton* upButton_;
    QPushButton* downButton_;
    QPushButton* nextRecordButton_;
    QPushButton* previousRecordButton_;
    QPushButton* fileSetupButton_;
    QPushButton* backButton_;
    QPushButton* runButton_;
    QPushButton* abortButton_;
    QCheckBox* showHeaderCheck_;
    QString fieldsBook_;    // the book the field list was read from
    bool leftByBack_ = false;  // hidden by back, shown again by the profile window's run or next
    bool showing_ = false;  // the grids are being filled: their cell changes are not the user's
};
