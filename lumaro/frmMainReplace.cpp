// The substitution command: the substitution list opens modally on the open book.
#include "frmMain.h"
#include "lm_substedit.h"

void frmMain::mnuContentMakeReplace_Click() {
    replaceClass substitutions;
    substitutions.CONNECT_STRING = db.ConnectionString;
    substitutions.replace_show();
}
