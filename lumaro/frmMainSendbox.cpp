// The send box command: the job list, modal, over the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmSendbox.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuSendBox_Click() {
    frmSendbox box;
    forms::execModal(&box);
}
