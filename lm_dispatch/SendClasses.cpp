/*
 * Entry points of the mail, fax and print sends. exec() prepares a new job through the ready
 * dialog and then shows the run window for its number. retry() shows the run window again for an
 * existing job number. Each returns false when no window was shown.
 */
#include "addressbook/DebugLog.h"
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/SendingWindows.h"
#include "lm_dispatch/frmReadySend.h"
#include "lm_dispatch/lm_dispatch.h"
#include "platform/fax/FaxSettings.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

namespace {

// Prepares the job; its number, or 0 when nothing was written.
int prepareJob(const SendJob& job) {
    frmReadySend ready(job);
    try {
        // A prepare() that throws is reported to the user and counts as nothing written. exec()
        // then returns false instead of letting the exception escape.
        if (!ready.prepare()) return 0;
    } catch (const std::exception& e) {
        forms::reportFailure(nullptr, e);
        return 0;
    }
    // Only an accepted dialog yields the job's number; a cancelled one returns 0.
    return forms::execModal(&ready) == QDialog::Accepted ? ready.new_sendbox_no : 0;
}

// Without a fax line nothing could be sent: no job is made nor any row marked, and the user is told what
// to set.
bool faxLineSetUp() {
    QString notSetUp;
    if (fax::configuredProgram(&notSetUp)) return true;
    forms::msgBox(nullptr, notSetUp);
    return false;
}

}  // namespace

bool Mail::exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
                int select_mode, const QString& address_type) {
    const int number = prepareJob({u"M"_s, content_no, account_no, cond_no, title, use_content, select_mode, address_type});
    if (number == 0) return false;
    sendingwindows::showMail(number);
    return true;
}

bool Mail::retry(int sendbox_no) {
    // A retry uses an existing job, so no ready dialog is shown. Without an engine connection
    // nothing happens.
    if (!engine::connected()) return false;
    sendingwindows::showMail(sendbox_no);
    return true;
}

bool Fax::exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
               int select_mode, const QString& address_type) {
    // The fax line is checked before the ready dialog, so an unset line leaves no job written.
    if (!faxLineSetUp()) return false;
    debuglog::WriteDebugLog(u"frmReadySend start"_s);
    const int number = prepareJob({u"F"_s, content_no, account_no, cond_no, title, use_content, select_mode, address_type});
    if (number == 0) return false;
    debuglog::WriteDebugLog(u"frmExecutingFax start"_s);
    sendingwindows::showFax(number);
    debuglog::WriteDebugLog(u"frmExecutingFax terminated!!!!!!!!!!!!!!!!!!!!!!"_s);
    return true;
}

bool Fax::retry(int sendbox_no) {
    // The connection is checked first, so no fax-settings message appears when the engine is not
    // connected.
    if (!engine::connected() || !faxLineSetUp()) return false;
    sendingwindows::showFax(sendbox_no);
    return true;
}

bool Print::exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
                 int select_mode) {
    // A print job has no address type, so it is given an empty one.
    const int number = prepareJob({u"P"_s, content_no, account_no, cond_no, title, use_content, select_mode, QString()});
    if (number == 0) return false;
    sendingwindows::showPrint(number);
    return true;
}

bool Print::retry(int sendbox_no) {
    if (!engine::connected()) return false;
    sendingwindows::showPrint(sendbox_no);
    return true;
}
