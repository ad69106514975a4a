#include "lm_docview/lm_docview.h"

#include "lm_docview/lm_docviewFrom.h"
#include "platform/forms/Dialogs.h"

namespace lm_docview {

void Preview::lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig,
                          QWidget* parent) {
    lm_docviewFrom window(parent);
    window.basContentNO = Content_No;
    window.basConnStr = ConnStr;
    window.basSQL = SQL;
    window.basSig = Sig;
    window.Load();
    forms::execModal(&window);
}

}  // namespace lm_docview
