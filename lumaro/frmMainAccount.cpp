// The mail account command: the account library's tree window, modal, on base.mdb.
#include "lumaro/frmMain.h"

#include "lm_accountdlg/lm_accountdlg.h"

void frmMain::mnuEnvMailAccount_Click() {
    QString connStr = base.ConnectionString;
    ShowAccount account;
    account.showAccountForm(connStr);
}
