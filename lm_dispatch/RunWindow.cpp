/*
 * Builds the window that the mail and print runs share: a step label, a progress bar and a stop
 * button, plus a one-shot timer whose timeout calls the subclass's run(). The first show calls
 * start(), and reject() chooses between closing the window and stopping the run.
 */
#include "lm_dispatch/RunWindow.h"

#include "platform/forms/EnterKeys.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RunWindow::RunWindow(const QString& objectName, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    messageLabel = forms::named(new QLabel(this), u"messageLabel"_s);
    progressBar = forms::named(new QProgressBar(this), u"progressBar"_s);
    stopButton = forms::named(new QPushButton(u"中止(&C)"_s, this), u"stopButton"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addWidget(progressBar);
    layout->addWidget(stopButton, 0, Qt::AlignRight);
    resize(400, 110);
    // A stray Enter must not stop a run: the stop is a click, Space or Escape.
    forms::keepEnterFromButtons(this);

    runTimer = new forms::OneShotTimer(this);
    runTimer->setObjectName(u"runTimer"_s);
    connect(runTimer, &forms::OneShotTimer::timeout, this, [this] { run(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stopRun(); });
}

void RunWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Guarded by started_, so a later show event starts no second run once started_ is true.
    if (!started_) start();
}

void RunWindow::reject() {
    // Before any run is under way, the timer is disabled and the window closes. Otherwise a close
    // by the frame goes to stopRun(), like the stop button.
    if (runTimer->isEnabled() || !started_) {
        runTimer->setEnabled(false);
        QDialog::reject();
        return;
    }
    stopRun();
}
