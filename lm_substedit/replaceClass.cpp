#include "Dialogs.h"
#include "lm_substedit.h"
#include "replaceForm.h"

QVariant replaceClass::replace_show() {
    replaceForm w;
    w.connect_db_string = CONNECT_STRING;
    w.conn.open(CONNECT_STRING);
    w.init_form();
    forms::execModal(&w);
    w.conn.close();
    return {};
}
