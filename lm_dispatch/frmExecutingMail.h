#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Courier;
class QLabel;
class QProgressBar;
class QPushButton;
class ReplaceText;
namespace forms {
class OneShotTimer;
}
namespace mail {
class Session;
class SmtpSession;
}
namespace basSenderTools {
struct MailLinks;
}

// The mail run of one job: loads the job, its content and account, then (1000 ms later) logs in to POP
// when the account has a POP host, connects to SMTP and sends the rows still to be sent one by one,
// writing each row's result as soon as it is known. While a message travels (on a thread of its own) the
// next row is merged and built; it leaves only once the row before it is recorded. Closes itself when the
// run ends.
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
    struct RunState;
    struct LogRow;
    struct PreparedRow;
    void initProc();
    void run();
    // False when the login failed; failure is then the text to show.
    bool popLogin(QString& failure);
    void travel(Courier& courier, mail::Session& session, std::function<void()> exchange);
    void waitForCourier(Courier& courier, mail::Session& session);
    std::vector<LogRow> rowsToSend();
    void sendRows(mail::SmtpSession& smtp);
    PreparedRow prepareRow(const LogRow& logRow, basSenderTools::MailLinks& links);
    bool recordResult(int addressNo, const QString& status);
    void showProgress(int counted, const QString& toName);
    void finish(bool recount);
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<RunState> state_;
    bool stopRequest_ = false;
    bool started_ = false;
    QElapsedTimer shownAt_;  // when the name and the bar were last brought up to date
};
