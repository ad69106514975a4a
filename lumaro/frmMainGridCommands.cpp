// The search and column choice commands of the main window.
#include "frmMain.h"

#include "Dialogs.h"
#include "frmDispField.h"
#include "frmSearch.h"

void frmMain::mnuEditSearch_Click() {
    frmSearch& search = frmSearch::instance(lvListView);
    search.show();
    search.raise();
    search.activateWindow();
}

void frmMain::mnuEnvDispField_Click() {
    frmDispField window;
    forms::execModal(&window);
}
