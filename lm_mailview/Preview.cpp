/*
 * Fills the preview window's fields, loads it (a failing book or statement throws db::Error before
 * anything shows) and runs it modally until it closes.
 */
#include "lm_mailview/lm_mailview.h"

#include "lm_mailview/lm_mailviewFrom.h"
#include "platform/forms/Dialogs.h"

void Preview::lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig,
                          QWidget* parent) {
    lm_mailviewFrom window(parent);
    window.basContentNO = Content_No;
    window.basConnStr = ConnStr;
    window.basSQL = SQL;
    window.basSig = Sig;
    window.Load();
    forms::execModal(&window);
}
