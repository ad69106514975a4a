// The fax send command: the set-up dialog, modal over the main window, on the open book.
#include "lumaro/frmMain.h"
#include "lumaro/frmSendFax.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuSendFax_Click() {
    frmSendFax dialog(this);
    forms::execModal(&dialog);
}
