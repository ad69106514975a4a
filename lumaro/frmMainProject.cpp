// The sending projects command: the project navigator, modal, on the open book and base.mdb.
#include "lm_projects/lm_projects.h"
#include "lumaro/frmMain.h"

void frmMain::mnuToolProject_Click() {
    project_admin projects;
    projects.Show_Prj(db.ConnectionString, base.ConnectionString);
}
