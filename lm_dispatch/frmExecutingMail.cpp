/*
 * Shows a RunWindow that runs one mail job through MailRun. On show, start() builds the run with
 * callbacks for progress, step texts, message boxes, POP login prompts and event pumping. It then
 * merges it with replacelib, loads the job and arms the inherited runTimer for 1000 ms. run()
 * blocks in the run and then accepts, and stopRun forwards a stop to the run while it exists.
 * showProgress throttles repainting, and showStatus saves and brings back the label around step
 * texts.
 */
#include "lm_dispatch/frmExecutingMail.h"

#include "addressbook/AccountSecret.h"
#include "addressbook/DebugLog.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/Courier.h"
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/PopLoginPolicy.h"
#include "lm_dispatch/SendOneMail.h"
#include "lm_dispatch/frmPasswd.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"
#include "platform/mail/MailError.h"
#include "platform/mail/PopSession.h"
#include "platform/mail/SenderAddress.h"
#include "platform/mail/SmtpSession.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QEventLoop>

#include <algorithm>

using namespace Qt::StringLiterals;

frmExecutingMail::frmExecutingMail(QWidget* parent) : RunWindow(u"frmExecutingMail"_s, u"メール送信中..."_s, parent) {}

frmExecutingMail::~frmExecutingMail() = default;

void frmExecutingMail::stopRun() {
    // run_ is null until start(), so an earlier stop does nothing.
    if (run_) run_->stop();
}

void frmExecutingMail::start() {
    started_ = true;
    // Invalidated, so the first progress call always paints.
    shownAt_.invalidate();
    MailRun::Callbacks shown;
    shown.progress = [this](int counted, int, const QString& toName) { showProgress(counted, toName); };
    shown.status = [this](const QString& text) { showStatus(text); };
    shown.message = [this](const QString& text) { forms::msgBox(this, text); };
    // frmPasswd copies back only on OK, so closing it any other way returns the stored login
    // unchanged.
    shown.askLogin = [this](const MailRun::Login& stored) {
        frmPasswd ask(this);
        ask.userid = stored.user;
        ask.passwd = stored.password;
        forms::execModal(&ask);
        return MailRun::Login{ask.userid, ask.passwd};
    };
    shown.serve = [](int maxMs) {
        if (maxMs > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
        else
            QCoreApplication::processEvents();
    };
    run_ = std::make_unique<MailRun>(engine::connectionOf(engine::AddrConn), engine::connectionOf(engine::BaseConn),
                                     new_sendbox_no, std::move(shown));
    run_->mergeWith(replacelib);
    run_->load();
    progressBar->setRange(0, std::max(run_->rowCount(), 1));
    progressBar->setValue(0);
    runTimer->setInterval(1000);
    runTimer->setEnabled(true);
}

void frmExecutingMail::run() {
    run_->run();
    // The window accepts whether the run finished or was stopped.
    done(QDialog::Accepted);
}

// A few times a second and for the last row: painting the name and the bar for every row costs more
// than sending the row.
void frmExecutingMail::showProgress(int counted, const QString& toName) {
    constexpr qint64 kEveryMs = 100;
    // For example, with a maximum of 50, a call 30 ms after the last paint at counted 20 is
    // skipped, but counted 50 always paints.
    if (shownAt_.isValid() && shownAt_.elapsed() < kEveryMs && counted < progressBar->maximum()) return;
    shownAt_.start();
    messageLabel->setText(toName);
    progressBar->setValue(std::min(counted, progressBar->maximum()));
}

void frmExecutingMail::showStatus(const QString& text) {
    // An empty text ends a step: the label goes back to what beforeStatus_ saved when the latest
    // non-empty text came.
    if (text.isEmpty()) {
        messageLabel->setText(beforeStatus_);
        return;
    }
    beforeStatus_ = messageLabel->text();
    messageLabel->setText(text);
}
