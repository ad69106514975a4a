#include "lm_accountdlg/lm_accountdlg.h"

#include "lm_accountdlg/AccountBrowse.h"

void ShowAccount::showAccountForm(QString& connStr) {
    // One window at a time: a second call while it is open only brings it forward.
    if (accountdlg::AccountBrowse* open = accountdlg::AccountBrowse::current()) {
        open->raise();
        open->activateWindow();
        return;
    }
    accountdlg::AccountBrowse window;
    window.showAccountForm(connStr);
}
