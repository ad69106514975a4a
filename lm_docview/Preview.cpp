#include "lm_docview/lm_docview.h"

#include "lm_docview/lm_docviewFrom.h"
#include "platform/forms/Dialogs.h"

#include <QPointer>

#include <memory>

namespace lm_docview {

void Preview::lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig,
                          QWidget* parent) {
    auto loading = std::make_unique<lm_docviewFrom>(parent);
    loading->basContentNO = Content_No;
    loading->basConnStr = ConnStr;
    loading->basSQL = SQL;
    loading->basSig = Sig;
    loading->Load();
    // Its owner may go while it shows, and takes it along (closing its letter).
    const QPointer<lm_docviewFrom> window = loading.release();
    forms::execModal(window);
    delete window.data();
}

}  // namespace lm_docview
