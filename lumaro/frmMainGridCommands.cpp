// The search and column choice commands of the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmDispField.h"
#include "lumaro/frmSearch.h"
#include "platform/forms/Dialogs.h"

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
