#include "makeDB.h"

#include "Dialogs.h"
#include "lm_dbbuildForm.h"

void makeDB::CreateDatabase(const QString& filename, const QString& filePass, const QString& base_conn) {
    lm_dbbuildForm& w = lm_dbbuildForm::instance();
    w.DbFileName = filename;
    w.BaseConnStr = base_conn;
    w.DbPassword = filePass;
    w.Form_Load();
    forms::execModal(&w);
    w.Form_Unload();  // however the window closed, or if it never showed
}
