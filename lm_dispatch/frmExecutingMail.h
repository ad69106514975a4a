#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include "lm_dispatch/RunWindow.h"
#include <QElapsedTimer>
#include <QString>

#include <memory>

class MailRun;
class ReplaceText;

// The window of the mail run of one job (MailRun): when shown it has the run read the job, and 1000 ms
// later runs it, showing its steps and progress, asking for a missing POP login and showing its message
// boxes; the stop button stops it. Closes itself when the run ends.
class LM_DISPATCH_EXPORT frmExecutingMail : public RunWindow {
    Q_OBJECT
public:
    explicit frmExecutingMail(QWidget* parent = nullptr);
    ~frmExecutingMail() override;

    std::unique_ptr<ReplaceText> replacelib;  // created at the first merge

    // Reads the job (InitProc) and arms the timer; called when the window is shown.
    void start() override;

private:
    void run() override;
    void stopRun() override;
    void showProgress(int counted, const QString& toName);
    void showStatus(const QString& text);

    std::unique_ptr<MailRun> run_;
    QElapsedTimer shownAt_;  // when the name and the bar were last brought up to date
    QString beforeStatus_;   // what the label showed before the run's last step text
};
