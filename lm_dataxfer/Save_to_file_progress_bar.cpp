/*
 * Shows a modal "エクスポート中" dialog that starts one write from a 20 ms one-shot timer after it is
 * shown, and closes itself when that write returns. A private constructor builds the lines and the
 * timer. The two public ones add either an export job with its connection, or a list save with its
 * session. onTimer picks the work by which of these is set, and runReported stores its outcome,
 * turning an exception into Failed. callbacks() connects the writer's start, progress, questions
 * and idle calls to the labels and the bar, and limits how often it repaints.
 */
#include "lm_dataxfer/Save_to_file_progress_bar.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/ExportRun.h"
#include "lm_dataxfer/ProgressLines.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

#include <climits>

using namespace Qt::StringLiterals;

Save_to_file_progress_bar::Save_to_file_progress_bar(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Save_to_file_progress_bar"_s);
    setWindowTitle(u"エクスポート中"_s);
    const xfer::ProgressLines lines = xfer::addProgressLines(this);
    fileLabel = lines.fileLabel;
    recordsCaption = lines.recordsCaption;
    recordsLabel = lines.recordsLabel;
    progressBar = lines.progressBar;
    resize(420, 120);

    // Starting the work from a timer lets the write run from the event loop once the window is on
    // screen, rather than inside show.
    runTimer = new forms::OneShotTimer(this);
    runTimer->setObjectName(u"runTimer"_s);
    runTimer->setInterval(20);
    connect(runTimer, &forms::OneShotTimer::timeout, this, &Save_to_file_progress_bar::onTimer);
}

Save_to_file_progress_bar::Save_to_file_progress_bar(db::Connection& book, xfer::RunJob job, QWidget* parent)
    : Save_to_file_progress_bar(parent) {
    book_ = &book;
    job_ = std::move(job);
}

Save_to_file_progress_bar::Save_to_file_progress_bar(xfer::TransferSession& session, xfer::ListSave save,
                                                     QWidget* parent)
    : Save_to_file_progress_bar(parent) {
    session_ = &session;
    save_ = std::move(save);
}

Save_to_file_progress_bar::~Save_to_file_progress_bar() = default;

void Save_to_file_progress_bar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window shown again after its write began or finished does not start a second write.
    if (!outcome_ && !running_) runTimer->setEnabled(true);
}

void Save_to_file_progress_bar::onTimer() {
    // serve() runs processEvents, which can deliver this timer again during the write; running_
    // stops a nested start.
    if (running_ || outcome_) return;
    running_ = true;
    // Only the export constructor sets job_, and only the list constructor sets save_. With
    // neither set nothing is written, outcome_ stays empty and the window still closes.
    if (job_) {
        export_address_data();
    } else if (save_ && save_->source == xfer::ListSave::ImportList) {
        save_import_grid();
        // The manual import screen stays open; the rest of the transfer's chain goes.
        session_->ChainClosed = true;
        session_->windows.unloadSelProfile();
        session_->windows.unloadAddProfile();
        session_->windows.unloadMergeFile();
    } else if (save_) {
        save_merge_grid();
    }
    running_ = false;
    // The window is accepted whatever the result; callers read outcome().
    done(QDialog::Accepted);
}

// A failure nobody foresaw is shown, and the window still closes: the event loop cannot carry it.
void Save_to_file_progress_bar::runReported(const std::function<xfer::WriteOutcome()>& work) {
    try {
        outcome_ = work();
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        // A failure already reported still counts as Failed, so outcome() is never empty after
        // work that threw.
        outcome_ = xfer::WriteOutcome::Failed;
    }
}

void Save_to_file_progress_bar::export_address_data() {
    // Needs book_ and job_, which only the export constructor sets.
    runReported([this] { return xfer::ExportRun(*book_, *job_, callbacks()).run(); });
}

void Save_to_file_progress_bar::save_import_grid() {
    runReported([this] { return xfer::writeList(*save_, callbacks()); });
}

void Save_to_file_progress_bar::save_merge_grid() {
    runReported([this] { return xfer::writeList(*save_, callbacks()); });
}

xfer::WriteCallbacks Save_to_file_progress_bar::callbacks() {
    xfer::WriteCallbacks cb;
    cb.started = [this](const QString& path, qint64 maximum) {
        fileLabel->setText(path);
        maximum_ = maximum;
        // QProgressBar takes an int, so a larger count is clamped. Example: 5 records gives a
        // maximum of 5, and record 0 is painted at once.
        progressBar->setMaximum(int(std::min<qint64>(maximum, INT_MAX)));
        showRecord(0, true);
    };
    // Compares against the maximum_ that started stored, so the final record bypasses the paint
    // throttle.
    cb.progress = [this](qint64 record) { showRecord(record, record == maximum_); };
    cb.message = [this](const QString& text, forms::Buttons buttons, forms::Icon icon) {
        // The writer gets the user's answer back from the message box.
        return forms::msgBox(this, text, buttons, icon);
    };
    // Only to repaint: there is nothing to press.
    cb.serve = [this] {
        constexpr qint64 kEveryMs = 20;
        // At most one processEvents call per 20 ms; the first call always runs, because servedAt_
        // is not yet started.
        if (servedAt_.isValid() && servedAt_.elapsed() < kEveryMs) return;
        servedAt_.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return cb;
}

// A few times a second, and always for the last record: painting every record costs more than writing it.
void Save_to_file_progress_bar::showRecord(qint64 record, bool now) {
    constexpr qint64 kEveryMs = 50;
    // Example: progress at 10, 30 and 60 ms after the last paint repaints only at 60, unless now
    // is set.
    if (!now && shownAt_.isValid() && shownAt_.elapsed() < kEveryMs) return;
    shownAt_.start();
    progressBar->setValue(int(std::min<qint64>(record, INT_MAX)));
    recordsLabel->setText(QString::number(record));
}

namespace xfer {

std::optional<WriteOutcome> runExport(TransferSession& session, const RunJob& job) {
    // runConnection reopens a closed address connection and ignores a failure, which the run then
    // reports; the window lives on the stack for the modal run.
    Save_to_file_progress_bar window(runConnection(session), job);
    forms::execModal(&window);
    // Empty when nothing ran.
    return window.outcome();
}

}  // namespace xfer
