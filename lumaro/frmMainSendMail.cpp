// The mail send command: the set-up dialog, modal over the main window, on the open book.
#include "Dialogs.h"
#include "frmMain.h"
#include "frmSendMail.h"

void frmMain::mnuSendMail_Click() {
    frmSendMail dialog(this);
    forms::execModal(&dialog);
}
