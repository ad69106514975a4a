#pragma once

#include "lm_docview/lm_docview_export.h"

#include <QString>

class QWidget;

namespace lm_docview {

// The merged Word document preview: the content's document merged for each address of a selection, shown
// in the word processor's own window.
class LM_DOCVIEW_EXPORT Preview {
public:
    // Shows the preview window modally and returns when it closes. ConnStr: the book; SQL: whole ADDRESS
    // rows, ADDRESS_NO first; Content_No: CONTENT_NO as decimal text; Sig: kept, not used (a document has
    // no signature). A book or a statement that fails at load throws db::Error, and no window shows.
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig,
                     QWidget* parent = nullptr);
};

}  // namespace lm_docview
