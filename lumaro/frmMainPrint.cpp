// The print commands of the main window: the address book and the address cards.
#include "lumaro/frmMain.h"

#include "lumaro/frmPrintAddress.h"
#include "lumaro/frmSelectPrintData.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuFilePrintRecord_Click() {
    frmPrintAddress window;
    forms::execModal(&window);
}

void frmMain::mnuFilePrintAddress_Click() {
    frmSelectPrintData dialog(SelectedCond, db.ConnectionString);
    forms::execModal(&dialog);
}
