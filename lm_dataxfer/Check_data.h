#pragma once

#include "lm_dataxfer/CheckBlocks.h"
#include "platform/sources/SourceReader.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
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
// The grid is filled once the window shows, with progress; the window's events are handled meanwhile, so
// its 閉じる (or any closing) ends the fill and a new count starts it over.
class Check_data : public QDialog {
    Q_OBJECT
public:
    explicit Check_data(xfer::TransferSession& session);

    // The most rows shown: past them the blocks are left out and a message says so.
    static constexpr int kMaxRows = 100000;

    // Rebuilds the grid from every source of the source list, count lines per block. Returns once the
    // grid is filled, or the fill was ended (the window closed); called during a fill, at once, that fill
    // starting over with this count.
    void populate_data(int count);
    // Adds the blocks of one source at the end (blocks numbered on from the window's next number).
    void Display_Data(const QString& path, int count);
    // Whether a fill is to come or running.
    bool filling() const { return fillQueued_ || fillRunning_; }
    // The mark of a names row (0-based grid row) changed: sets the flags again from every block.
    void recomputeFlags();
    // Folds or unfolds the block whose heading is at the grid row.
    void toggleOutline(int row);

    const std::deque<xfer::CheckRow>& checkRows() const { return blocks_.rows; }
    const xfer::CheckBlock& checkBlock(const xfer::CheckRow& row) const { return blocks_.blockOf(row); }
    int recordsToShow() const { return recordsToShow_; }
    grid::FlexGrid* checkGrid() const { return checkGrid_; }
    // The window's reader, which opens each source in turn on a thread of its own (tests set its read hook).
    sources::SourceReader& sourceReader() { return reader_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onCountChosen(int index);
    void startQueuedFill();
    bool fillOnce(int count);  // false: ended before the end
    bool fillGrid();
    bool showHeadingsWhole();
    void clearGrid();
    // Lets the window handle its events at most every few milliseconds: false once the fill is to end.
    bool keepFilling();
    // Runs work on a thread of its own while the window handles its events; rethrows what it threw.
    void besideTheWindow(const std::function<void()>& work);
    void showProgress(const QString& text, qint64 done, qint64 total);
    void onClose();

    xfer::TransferSession& session_;
    QLabel* countLabel_;
    QComboBox* displayRecordsCombo_;
    grid::FlexGrid* checkGrid_;
    QLabel* progressLabel_;
    QProgressBar* progressBar_;
    QPushButton* closeButton_;
    sources::SourceReader reader_;  // a source handle of its own, apart from the source window's
    xfer::CheckBlocks blocks_;
    std::vector<xfer::CheckBlocks> retired_;  // the blocks a new fill or show replaced, let go as a fill begins
    int recordsToShow_ = 0;
    // While the grid is filled, a names row's mark set from its flag stores the flags once, at the end.
    bool filling_ = false;
    bool markSetWhileFilling_ = false;
    bool fillQueued_ = false;   // shown: the fill starts once the window is on the screen
    bool fillRunning_ = false;
    bool fillEnded_ = false;    // hidden during the fill
    int countAfterFill_ = 0;    // a count chosen during the fill: it starts over with it
    QElapsedTimer sinceEvents_;
};
