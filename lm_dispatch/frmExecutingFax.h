#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>
#include <QString>

#include <memory>

class FaxRun;
class QLabel;
class QProgressBar;
class QPushButton;
namespace fax {
class FaxProgram;
}
namespace forms {
class OneShotTimer;
}

// The window of the fax run of one job (FaxRun) over the configured fax program: when shown it reads the
// job, and 1000 ms later sends its rows, showing the step, the progress and the counts of good and failed
// outcomes; it closes 1000 ms after the last outcome, at once when stopped. Without a configured fax
// program it says so and closes, changing nothing.
class LM_DISPATCH_EXPORT frmExecutingFax : public QDialog {
    Q_OBJECT
public:
    explicit frmExecutingFax(QWidget* parent = nullptr);
    ~frmExecutingFax() override;

    int new_sendbox_no = 0;

    // Whether a fax program is set up (the message is shown when it is not).
    bool IsMytalkInstalled();
    static bool IsCantExecute(const QString& detailCode);

    // Reads the job (InitProc) and arms the send timer; called when the window is shown.
    void start();
    void reject() override;

    QLabel* messageLabel;
    QProgressBar* progressBar;
    QLabel* okCountLabel;
    QLabel* errorCountLabel;
    QPushButton* stopButton;
    forms::OneShotTimer* sendTimer;
    forms::OneShotTimer* endTimer;

private:
    void run();
    void onStop();
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<fax::FaxProgram> program_;
    std::unique_ptr<FaxRun> run_;
    bool started_ = false;
    bool running_ = false;
};
