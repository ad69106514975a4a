#pragma once

#include "lm_accountdlg/lm_accountdlg_export.h"

#include <QString>

// The mail accounts of base.mdb, for the main window's account command.
class LM_ACCOUNTDLG_EXPORT ShowAccount {
public:
    // Shows the account tree window modally on the base database of connStr; returns when it closes.
    void showAccountForm(QString& connStr);
};
