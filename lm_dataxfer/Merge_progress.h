#pragma once

#include "lm_dataxfer/RunStart.h"
#include "lm_dataxfer/TransferRun.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
namespace forms {
class OneShotTimer;
}

// The run window of a merge or import: 200 ms after it is shown its timer runs the job (TransferRun),
// showing the current source, the records read and the progress; Stop (中止) rolls the run back at the
// next record. The window closes when the run is over.
class Merge_progress : public QDialog {
    Q_OBJECT
public:
    Merge_progress(xfer::TransferSession& session, db::Connection& book, xfer::RunJob job, QWidget* parent = nullptr);
    ~Merge_progress() override;

    xfer::TransferRun& run() { return *run_; }
    std::optional<xfer::TransferRun::Outcome> outcome() const { return outcome_; }

    forms::OneShotTimer* runTimer;
    QProgressBar* progressBar;
    QLabel* recordsLabel;   // the records read in the run
    QLabel* recordsCaption;
    QLabel* fileLabel;      // the source being read
    QPushButton* stopButton;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onTimer();
    void onStop();
    void showProgress(const xfer::TransferRun::Progress& p, bool now);
    void setCaption();

    const xfer::TransferMode mode_;
    std::unique_ptr<xfer::TransferRun> run_;
    std::optional<xfer::TransferRun::Outcome> outcome_;
    bool running_ = false;
    QElapsedTimer shownAt_;
};

namespace xfer {

// What the end of a run leaves to the chain of windows.
struct RunOutcome {
    bool started = false;          // the run window ran the job
    bool RunFinished = false;      // merge: stopped or failed; import: always once run
    bool showManualScreen = false;  // the manual screen has records to show (Merge_Tedou / Import_syudou)
    bool unloadChain = false;       // Merge_file, Mapping_csv, Sel_Profile and Add_Profile are to be unloaded
};

// Runs a merge or import job in the run window (modal) on the session's address connection, and leaves
// its lists in the session for the manual screens (mergeLists / importLists).
RunOutcome runTransfer(TransferSession& session, const RunJob& job);

}  // namespace xfer
