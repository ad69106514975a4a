/*
 * Shows a dialog that runs one fax job through FaxRun. On the first show, start() checks for a
 * configured fax program, builds a FaxRun whose callbacks drive the label, bar and counts, loads
 * the job and arms sendTimer. When sendTimer fires 1000 ms later, run() blocks until the run ends,
 * and the serve callback keeps processing events so the stop button still answers. While run()
 * blocks, running_ tells onStop to ask the run to stop; otherwise onStop closes the window at
 * once. A finished run arms endTimer, which disables the stop button and accepts one second later.
 */
#include "lm_dispatch/frmExecutingFax.h"

#include "addressbook/DebugLog.h"
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/FaxRun.h"
#include "platform/db/Connection.h"
#include "platform/document/WordRoutines.h"
#include "platform/fax/FaxProgram.h"
#include "platform/fax/FaxSettings.h"
#include "platform/forms/EnterKeys.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

frmExecutingFax::frmExecutingFax(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmExecutingFax"_s);
    setWindowTitle(u"ＦＡＸ送信実行中..."_s);
    messageLabel = forms::named(new QLabel(this), u"messageLabel"_s);
    progressBar = forms::named(new QProgressBar(this), u"progressBar"_s);
    okCountLabel = forms::named(new QLabel(u"0"_s, this), u"okCountLabel"_s);
    errorCountLabel = forms::named(new QLabel(u"0"_s, this), u"errorCountLabel"_s);
    stopButton = forms::named(new QPushButton(u"中止(&C)"_s, this), u"stopButton"_s);
    auto* grid = new QGridLayout(this);
    grid->addWidget(messageLabel, 0, 0, 1, 4);
    grid->addWidget(progressBar, 1, 0, 1, 4);
    grid->addWidget(new QLabel(u"正常件数"_s, this), 2, 0);
    grid->addWidget(okCountLabel, 2, 1);
    grid->addWidget(new QLabel(u"ｴﾗｰ件数"_s, this), 2, 2);
    grid->addWidget(errorCountLabel, 2, 3);
    grid->addWidget(stopButton, 3, 3, Qt::AlignRight);
    resize(420, 140);
    // A stray Enter must not call the faxes off: the stop is a click, Space or Escape.
    forms::keepEnterFromButtons(this);

    sendTimer = new forms::OneShotTimer(this);
    sendTimer->setObjectName(u"sendTimer"_s);
    endTimer = new forms::OneShotTimer(this);
    endTimer->setObjectName(u"endTimer"_s);
    // Both timers are one-shot, so each step runs once per arming.
    connect(sendTimer, &forms::OneShotTimer::timeout, this, &frmExecutingFax::run);
    connect(endTimer, &forms::OneShotTimer::timeout, this, [this] {
        stopButton->setEnabled(false);
        done(QDialog::Accepted);
    });
    connect(stopButton, &QPushButton::clicked, this, &frmExecutingFax::onStop);
}

frmExecutingFax::~frmExecutingFax() = default;

// Forwards unchanged to IsCantExecuteCode and needs no instance.
bool frmExecutingFax::IsCantExecute(const QString& detailCode) { return IsCantExecuteCode(detailCode); }

bool frmExecutingFax::IsMytalkInstalled() {
    QString notSetUp;
    // program_ keeps the program for the run and for onStop. When none is configured it is null,
    // and notSetUp holds the text shown.
    program_ = fax::configuredProgram(&notSetUp);
    if (!program_) forms::msgBox(this, notSetUp);
    return program_ != nullptr;
}

void frmExecutingFax::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The show event comes back on every re-show, for example after a restore, so started_ keeps
    // start() to one call.
    if (!started_) start();
}

void frmExecutingFax::start() {
    started_ = true;
    debuglog::WriteDebugLog(u"Form_Load fax_terminated=False"_s);
    if (!IsMytalkInstalled()) {
        // Queued, so the rejection runs from the event loop after the show event has returned, not
        // from inside showing.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }
    FaxRun::Callbacks shown;
    shown.progress = [this](int counted, int good, int failed, int total) {
        // Rows the fax program still holds from an earlier run leave the run once it has asked.
        progressBar->setMaximum(std::max(total, 1));
        progressBar->setValue(std::min(counted, progressBar->maximum()));
        okCountLabel->setText(QString::number(good));
        errorCountLabel->setText(QString::number(failed));
    };
    shown.status = [this](const QString& text) { messageLabel->setText(text); };
    shown.message = [this](const QString& text) { forms::msgBox(this, text); };
    shown.ask = [this](const QString& text) {
        return forms::msgBox(this, text, forms::Buttons::YesNoDefaultNo, forms::Icon::Exclamation) == forms::Answer::Yes;
    };
    // The run pumps events through this callback. A positive maxMs bounds the processing to that
    // many milliseconds; 0 or less processes the pending events once.
    shown.serve = [](int maxMs) {
        if (maxMs > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
        else
            QCoreApplication::processEvents();
    };
    // program_ is passed by reference. run_ is declared after program_, so run_ is destroyed
    // first.
    run_ = std::make_unique<FaxRun>(engine::connectionOf(engine::AddrConn), engine::connectionOf(engine::BaseConn),
                                    new_sendbox_no, *program_, std::move(shown));
    run_->load();
    // For example, a job of 0 rows gets a range of 0 to 1 and stays at 0.
    progressBar->setRange(0, std::max(run_->rowCount(), 1));
    progressBar->setValue(0);
    debuglog::WriteDebugLog(u"InitProc terminated"_s);
    // The run starts from the timer, so start() and the show event return before any row is sent.
    sendTimer->setInterval(1000);
    sendTimer->setEnabled(true);
    debuglog::WriteDebugLog(u"Form_Load terminated"_s);
}

void frmExecutingFax::run() {
    // Stays true for the whole blocking run, which is when onStop can be reached through the serve
    // callback.
    running_ = true;
    // The lambda confines besideThis to run_->run(), so it is gone before the window closes or
    // arms endTimer.
    const FaxRun::End end = [this] {
        const WordBeside besideThis({this});  // the merged letters never hide this window and its 中止
        return run_->run();
    }();
    running_ = false;
    // Stopped rejects and NotSent accepts, both at once. Any other end keeps the counts on screen
    // for 1000 ms before endTimer accepts.
    if (end == FaxRun::End::Stopped || end == FaxRun::End::NotSent) {
        done(end == FaxRun::End::Stopped ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    endTimer->setInterval(1000);
    endTimer->setEnabled(true);
}

// Stops the run wherever it is: no row is taken after the one in progress, outcomes still to come are
// ignored and ERR_COUNT stays as it was. Closing the window by its frame does the same.
void frmExecutingFax::onStop() {
    // Disabled first, so a second click or Escape during the stop does not reach here again
    // through the button.
    stopButton->setEnabled(false);
    if (running_) {
        run_->stop();  // the run ends its loop and closes the window from run()
    } else {
        // Outside the run, both timers are disarmed so neither run() nor the delayed accept fires
        // after this rejection.
        sendTimer->setEnabled(false);
        endTimer->setEnabled(false);
        if (program_) program_->close();
        done(QDialog::Rejected);
    }
    debuglog::WriteDebugLog(u"Command2 terminated"_s);
}

void frmExecutingFax::reject() {
    // A window never shown has no run or program, so it closes plainly. After start(), the frame
    // close and Escape take the stop path.
    if (!started_) {
        QDialog::reject();
        return;
    }
    onStop();
}
