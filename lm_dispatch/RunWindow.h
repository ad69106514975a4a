#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;
namespace forms {
class OneShotTimer;
}

// The frame the mail and print runs' windows share: a step line, a progress bar and the stop button, a
// one-shot timer that runs the job, start() when the window is first shown. Before the run starts the
// window closes at once; while it runs, closing it by its frame counts as the stop button.
class LM_DISPATCH_EXPORT RunWindow : public QDialog {
    Q_OBJECT
public:
    int new_sendbox_no = 0;

    // Reads the job and arms the timer; called when the window is first shown.
    virtual void start() = 0;
    void reject() override;

    QPushButton* stopButton;
    QProgressBar* progressBar;
    QLabel* messageLabel;
    forms::OneShotTimer* runTimer;

protected:
    RunWindow(const QString& objectName, const QString& caption, QWidget* parent);
    virtual void run() = 0;
    virtual void stopRun() = 0;
    void showEvent(QShowEvent* event) override;

    bool started_ = false;
};
