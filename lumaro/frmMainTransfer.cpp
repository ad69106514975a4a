// The transfer commands of the main window: import, merge and export of addresses.
#include "lm_dataxfer/lm_dataxfer.h"
#include "lumaro/frmMain.h"
#include "lumaro/frmSelectExportData.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuFileImport_Click() {
    Mio().Data_Import(db.ConnectionString, base.ConnectionString);
    StartListRequery();
}

void frmMain::mnuToolDbMerge_Click() {
    Mio().Data_Merge(db.ConnectionString, base.ConnectionString);
    StartListRequery();
}

void frmMain::mnuFileExport_Click() {
    frmSelectExportData dialog(SelectedCond, db.ConnectionString, base.ConnectionString);
    forms::execModal(&dialog);
}
