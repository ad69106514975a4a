// The substitution command: the substitution list opens modally on the open book.
#include "lm_substedit/lm_substedit.h"
#include "lumaro/frmMain.h"

void frmMain::mnuContentMakeReplace_Click() {
    replaceClass substitutions;
    substitutions.CONNECT_STRING = db.ConnectionString;
    substitutions.replace_show();
}
