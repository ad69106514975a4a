#include "lm_dispatch/frmExecutingPrint.h"

#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

frmExecutingPrint::frmExecutingPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmExecutingPrint"_s);
    setWindowTitle(u"ﾄﾞｷｭﾒﾝﾄ作成中..."_s);
    messageLabel = forms::named(new QLabel(this), u"messageLabel"_s);
    progressBar = forms::named(new QProgressBar(this), u"progressBar"_s);
    stopButton = forms::named(new QPushButton(u"中止(&C)"_s, this), u"stopButton"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addWidget(progressBar);
    layout->addWidget(stopButton, 0, Qt::AlignRight);
    resize(400, 110);

    runTimer = new forms::OneShotTimer(this);
    runTimer->setObjectName(u"runTimer"_s);
    connect(runTimer, &forms::OneShotTimer::timeout, this, &frmExecutingPrint::run);
    connect(stopButton, &QPushButton::clicked, this, &frmExecutingPrint::stopRun);
}

frmExecutingPrint::~frmExecutingPrint() = default;

void frmExecutingPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_) start();
}

// Before the run starts the window closes at once; while it runs, closing it counts as the stop button.
void frmExecutingPrint::reject() {
    if (runTimer->isEnabled() || !started_) {
        runTimer->setEnabled(false);
        QDialog::reject();
        return;
    }
    stopRun();
}

void frmExecutingPrint::stopRun() {
    if (run_) run_->stop();
}

void frmExecutingPrint::start() {
    started_ = true;
    PrintRun::Callbacks shown;
    shown.starting = [this](int, int, const QString& toName) {
        messageLabel->setText(toName + u"の送信指示を出しています..."_s);
    };
    shown.printed = [this](int counted) { progressBar->setValue(std::min(counted, progressBar->maximum())); };
    shown.message = [this](const QString& text) { forms::msgBox(this, text); };
    shown.serve = [] { QCoreApplication::processEvents(); };
    run_ = std::make_unique<PrintRun>(engine::connectionOf(engine::AddrConn), engine::AddrConnString, new_sendbox_no,
                                      std::move(shown));
    run_->mergeWith(merger_);
    run_->load();
    progressBar->setRange(0, std::max(run_->rowCount(), 1));
    progressBar->setValue(0);
    runTimer->setInterval(1000);
    runTimer->setEnabled(true);
}

void frmExecutingPrint::run() {
    run_->run();
    done(QDialog::Accepted);
}
