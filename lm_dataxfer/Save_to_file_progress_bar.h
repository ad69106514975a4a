#pragma once

#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/RunStart.h"
#include "lm_dataxfer/TableOutput.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
namespace db {
class Connection;
}
namespace forms {
class OneShotTimer;
}

// The writer window ("エクスポート中"): 20 ms after it is shown its timer writes an export (ExportRun) or
// a manual screen's list (writeList), showing the file, the record being written and the progress. It
// has no cancel command, and closes itself when the writing is over.
class Save_to_file_progress_bar : public QDialog {
    Q_OBJECT
public:
    // An export of job on book, which must outlive the window.
    Save_to_file_progress_bar(db::Connection& book, xfer::RunJob job, QWidget* parent = nullptr);
    // A save of a manual screen's list.
    Save_to_file_progress_bar(xfer::TransferSession& session, xfer::ListSave save, QWidget* parent = nullptr);
    ~Save_to_file_progress_bar() override;

    // The timer tick's work, one of them per window.
    void export_address_data();
    void save_import_grid();
    void save_merge_grid();

    std::optional<xfer::WriteOutcome> outcome() const { return outcome_; }

    forms::OneShotTimer* runTimer;
    QProgressBar* progressBar;
    QLabel* recordsCaption;
    QLabel* recordsLabel;  // the record being written
    QLabel* fileLabel;     // the file being written

    // Nothing closes the window but the end of the writing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit Save_to_file_progress_bar(QWidget* parent);
    void onTimer();
    void runReported(const std::function<xfer::WriteOutcome()>& work);
    xfer::WriteCallbacks callbacks();
    void showRecord(qint64 record, bool now);

    xfer::TransferSession* session_ = nullptr;  // a list save's: the import list's closes the chain
    db::Connection* book_ = nullptr;
    std::optional<xfer::RunJob> job_;
    std::optional<xfer::ListSave> save_;
    std::optional<xfer::WriteOutcome> outcome_;
    bool running_ = false;
    qint64 maximum_ = 0;
    QElapsedTimer shownAt_, servedAt_;
};

namespace xfer {

// Runs an export job in the writer window (modal) on the session's address connection.
std::optional<WriteOutcome> runExport(TransferSession& session, const RunJob& job);

}  // namespace xfer
