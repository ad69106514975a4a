#include "lm_mailview.h"

#include "Dialogs.h"
#include "lm_mailviewFrom.h"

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
