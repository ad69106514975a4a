#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class MailRun;
class QLabel;
class QProgressBar;
class QPushButton;
class ReplaceText;
namespace forms {
class OneShotTimer;
}

// The window of the mail run of one job (MailRun): when shown it has the run read the job, and 1000 ms
// later runs it, showing its steps and progress, asking for a missing POP login and showing its message
// boxes; the stop button stops it. Closes itself when the run ends.
class LM_DISPATCH_EXPORT frmExecutingMail : public QDialog {
    Q_OBJECT
public:
    explicit frmExecutingMail(QWidget* parent = nullptr);
    ~frmExecutingMail() override;

    int new_sendbox_no = 0;
    std::unique_ptr<ReplaceText> replacelib;  // created at the first merge

    // Reads the job (InitProc) and arms the timer; called when the window is shown.
    void start();
    void reject() override;

    QPushButton* stopButton;
    QProgressBar* progressBar;
    QLabel* messageLabel;
    forms::OneShotTimer* runTimer;

private:
    void run();
    void stopRun();
    void showProgress(int counted, const QString& toName);
    void showStatus(const QString& text);
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<MailRun> run_;
    bool started_ = false;
    QElapsedTimer shownAt_;  // when the name and the bar were last brought up to date
    QString beforeStatus_;   // what the label showed before the run's last step text
};
