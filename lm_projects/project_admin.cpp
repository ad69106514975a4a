#include "lm_projects/lm_projects.h"

#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"

void project_admin::Show_Prj(QString constr, QString baseconstr) {
    // One navigator at a time: a second call while it is open only brings it forward.
    if (projects::Prj_Nav* open = projects::Prj_Nav::current()) {
        open->raise();
        open->activateWindow();
        return;
    }
    projects::LibraryState& lib = projects::PRJ_DB();
    lib.AddrConnString = constr;
    lib.BaseConnString = baseconstr;
    projects::Prj_Nav navigator;
    navigator.showNavigator();
}
