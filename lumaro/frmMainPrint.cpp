// The address book print command of the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmPrintAddress.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuFilePrintRecord_Click() {
    frmPrintAddress window;
    forms::execModal(&window);
}
