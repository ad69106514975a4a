// The send box command: the job list, modal, over the main window.
#include "frmMain.h"

#include "Dialogs.h"
#include "frmSendbox.h"

void frmMain::mnuSendBox_Click() {
    frmSendbox box;
    forms::execModal(&box);
}
