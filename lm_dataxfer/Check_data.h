#pragma once

#include "lm_dataxfer/CheckBlocks.h"
#include "platform/sources/SourceReader.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
namespace grid {
class FlexGrid;
}

namespace xfer {
struct TransferSession;
}

// The data check: the first lines of every source in the source list, a block per text file or
// workbook sheet, where the user marks the sources whose first line holds column names. The marks go
// to the session's header flags, keyed by each block's file and sheet, which the runs read.
class Check_data : public QDialog {
    Q_OBJECT
public:
    explicit Check_data(xfer::TransferSession& session);

    // Rebuilds the grid from every source of the source list, count lines per block.
    void populate_data(int count);
    // Adds the blocks of one source at the end (blocks numbered on from the window's next number).
    void Display_Data(const QString& path, int count);
    // The mark of a names row (0-based grid row) changed: sets the flags again from every block.
    void recomputeFlags();
    // Folds or unfolds the block whose heading is at the grid row.
    void toggleOutline(int row);

    const std::deque<xfer::CheckRow>& checkRows() const { return blocks_.rows; }
    const xfer::CheckBlock& checkBlock(const xfer::CheckRow& row) const { return blocks_.blockOf(row); }
    int recordsToShow() const { return recordsToShow_; }
    grid::FlexGrid* checkGrid() const { return checkGrid_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onCountChosen(int index);
    void fillGrid();
    void showHeadingsWhole();
    void onClose();

    xfer::TransferSession& session_;
    QLabel* countLabel_;
    QComboBox* displayRecordsCombo_;
    grid::FlexGrid* checkGrid_;
    QPushButton* closeButton_;
    sources::SourceReader reader_;  // a source handle of its own, apart from the source window's
    xfer::CheckBlocks blocks_;
    int recordsToShow_ = 0;
    // While the grid is filled, a names row's mark set from its flag stores the flags once, at the end.
    bool filling_ = false;
    bool markSetWhileFilling_ = false;
};
