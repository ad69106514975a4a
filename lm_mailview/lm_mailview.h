#pragma once

#include "lm_mailview/lm_mailview_export.h"

#include <QString>

class QWidget;

// The merged mail preview: what one content becomes for each address of a selection.
class LM_MAILVIEW_EXPORT Preview {
public:
    // Shows the preview window modally and returns when it closes. ConnStr: the book; SQL: whole ADDRESS
    // rows, ADDRESS_NO first; Content_No: CONTENT_NO as decimal text; Sig: appended to the content's text
    // before merging ("" for none). A book or a statement that fails at load throws db::Error, and the
    // window is not shown.
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig,
                     QWidget* parent = nullptr);
};
