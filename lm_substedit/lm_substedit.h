#pragma once

#include "lm_substedit/lm_substedit_export.h"

#include <QString>
#include <QVariant>

// The substitution definitions of a book, for the main window's substitution command: set CONNECT_STRING,
// then replace_show.
class LM_SUBSTEDIT_EXPORT replaceClass {
  public:
    QString CONNECT_STRING;  // the open book

    // Shows the substitution list modally on its own connection to the book, closed again when the list
    // closes; the result is always empty. A book that cannot be opened throws db::Error.
    QVariant replace_show();
};
