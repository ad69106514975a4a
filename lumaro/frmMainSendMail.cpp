// The mail send command: the set-up dialog, modal over the main window, on the open book.
#include "lumaro/frmMain.h"
#include "lumaro/frmSendMail.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuSendMail_Click() {
    frmSendMail dialog(this);
    forms::execModal(&dialog);
}
