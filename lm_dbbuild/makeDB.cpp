#include "lm_dbbuild/makeDB.h"

#include "lm_dbbuild/lm_dbbuildForm.h"
#include "platform/forms/Dialogs.h"

void makeDB::CreateDatabase(const QString& filename, const QString& filePass, const QString& base_conn) {
    lm_dbbuildForm& w = lm_dbbuildForm::instance();
    w.DbFileName = filename;
    w.BaseConnStr = base_conn;
    w.DbPassword = filePass;
    w.load();
    forms::execModal(&w);
    w.unload();  // however the window closed, or if it never showed
}
