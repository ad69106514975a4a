// The search and column choice commands of the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmDispField.h"
#include "lumaro/frmSearch.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/WindowPlacement.h"

void frmMain::mnuEditSearch_Click() {
    frmSearch& search = frmSearch::instance(lvListView);
    forms::showWindow(&search, this);
}

void frmMain::mnuEnvDispField_Click() {
    frmDispField window;
    forms::execModal(&window);
}
