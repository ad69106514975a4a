// The document print command: the set-up dialog, modal over the main window, on the open book.
#include "lumaro/frmMain.h"
#include "lumaro/frmSendDoc.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuSendDoc_Click() {
    frmSendDoc dialog(this);
    forms::execModal(&dialog);
}
