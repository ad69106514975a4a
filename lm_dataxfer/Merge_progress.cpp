/*
 * A progress dialog for one transfer run. The constructor builds a TransferRun whose callbacks
 * write to this window's labels and bar. Showing it starts a 200 ms one-shot timer; onTimer then
 * runs the whole transfer inside that slot, while the run's serve callback pumps events so
 * painting and the Stop button still work. When the run returns, the dialog closes as Accepted.
 * runTransfer shows it modally and turns the run into a RunOutcome plus the session's lists.
 */
#include "lm_dataxfer/Merge_progress.h"

#include "lm_dataxfer/ProgressLines.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Merge_progress::Merge_progress(xfer::TransferSession& session, db::Connection& book, xfer::RunJob job, QWidget* parent)
    : QDialog(parent), mode_(job.mode) {
    setObjectName(u"Merge_progress"_s);
    const xfer::ProgressLines lines = xfer::addProgressLines(this);
    fileLabel = lines.fileLabel;
    recordsCaption = lines.recordsCaption;
    recordsLabel = lines.recordsLabel;
    progressBar = lines.progressBar;
    stopButton = forms::named(new QPushButton(u"中止(&S)"_s, this), u"stopButton"_s);
    lines.layout->addWidget(stopButton, 0, Qt::AlignRight);
    resize(420, 140);
    setCaption();

    xfer::TransferRun::Callbacks shown;
    shown.source = [this](const QString& path) { fileLabel->setText(path); };
    shown.progress = [this](const xfer::TransferRun::Progress& p) { showProgress(p, false); };
    shown.message = [this](const QString& text, forms::Icon icon) { forms::msgBox(this, text, forms::Buttons::Ok, icon); };
    // With input false, clicks and keys wait, so only painting and timers are handled.
    shown.serve = [](bool input) {
        QCoreApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    };
    run_ = std::make_unique<xfer::TransferRun>(session, book, std::move(job), std::move(shown));

    runTimer = new forms::OneShotTimer(this);
    runTimer->setObjectName(u"runTimer"_s);
    runTimer->setInterval(200);
    connect(runTimer, &forms::OneShotTimer::timeout, this, &Merge_progress::onTimer);
    connect(stopButton, &QPushButton::clicked, this, &Merge_progress::onStop);
}

Merge_progress::~Merge_progress() = default;

void Merge_progress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The timer is armed only before the run: not while it runs, and not once it has an outcome.
    if (!outcome_ && !running_) runTimer->setEnabled(true);
}

void Merge_progress::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) setCaption();
}

void Merge_progress::setCaption() {
    setWindowTitle(mode_ == xfer::MergeMode    ? u"マージ中"_s
                   : mode_ == xfer::ImportMode ? u"インポート中"_s
                                               : u"エクスポート中"_s);
}

// Closing the window from its frame while the run reads counts as Stop; the run closes it itself.
void Merge_progress::reject() {
    // Outside a run the frame's close is ignored; the run closes the window through done().
    if (running_) onStop();
}

void Merge_progress::onStop() { run_->stop(); }

void Merge_progress::onTimer() {
    // Guards against a second start, since the run pumps events while it works.
    if (running_ || outcome_) return;
    running_ = true;
    outcome_ = run_->run();
    running_ = false;
    done(QDialog::Accepted);
}

// A few times a second, and always for the last record of a source: painting every record costs more
// than reading it.
void Merge_progress::showProgress(const xfer::TransferRun::Progress& p, bool now) {
    constexpr qint64 kEveryMs = 50;
    // With a 50 ms gap, value 1 and value == maximum are always drawn; values in between are drawn
    // only if 50 ms have passed since the last draw.
    if (!now && shownAt_.isValid() && shownAt_.elapsed() < kEveryMs && p.value < p.maximum && p.value > 1) return;
    shownAt_.start();
    // Clamped to the int range of QProgressBar, with the value kept within the maximum.
    progressBar->setMaximum(int(std::min<qint64>(p.maximum, INT_MAX)));
    progressBar->setValue(int(std::min(p.value, p.maximum)));
    recordsLabel->setText(QString::number(p.recordsRead));
}

namespace xfer {

RunOutcome runTransfer(TransferSession& s, const RunJob& job) {
    Merge_progress window(s, runConnection(s), job);
    forms::execModal(&window);
    RunOutcome out;
    // Without an outcome the run never ran, and the default RunOutcome is returned.
    if (!window.outcome()) return out;
    TransferRun& run = window.run();
    out.started = true;
    out.RunFinished = run.RunFinished;
    s.ErrorReported = run.ErrorReported;
    if (job.mode == MergeMode) {
        s.mergeLists = run.mergeLists();
        // A finished merge returns without showManualScreen or unloadChain.
        if (run.RunFinished) return out;
        out.showManualScreen = s.mergeLists && s.mergeLists->heldRecords.rows() > 0;
    } else {
        s.importLists = run.importLists();
        out.showManualScreen = s.importLists && s.importLists->heldRecords.rows() > 0;
    }
    out.unloadChain = true;
    return out;
}

}  // namespace xfer
