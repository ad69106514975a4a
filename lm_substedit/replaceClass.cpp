/*
 * Opens the list on a new connection, runs it modally, then closes the connection and returns an
 * empty value.
 */
#include "lm_substedit/lm_substedit.h"
#include "lm_substedit/replaceForm.h"
#include "platform/forms/Dialogs.h"

QVariant replaceClass::replace_show() {
    replaceForm w;
    w.connect_db_string = CONNECT_STRING;
    w.conn.open(CONNECT_STRING);
    w.init_form();
    forms::execModal(&w);
    w.conn.close();
    return {};
}
