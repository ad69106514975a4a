// The transfer commands of the main window: import, merge and export of addresses.
#include "lumaro/frmMain.h"
#include "lumaro/frmSelectExportData.h"
#include "platform/forms/Dialogs.h"

void frmMain::mnuFileImport_Click() {
    transfer_.Data_Import(db.ConnectionString, base.ConnectionString);
    StartListRequery();
}

void frmMain::mnuToolDbMerge_Click() {
    transfer_.Data_Merge(db.ConnectionString, base.ConnectionString);
    StartListRequery();
}

void frmMain::mnuFileExport_Click() {
    frmSelectExportData dialog(transfer_, SelectedCond, db.ConnectionString, base.ConnectionString);
    forms::execModal(&dialog);
}
