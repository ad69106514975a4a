#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QString>

#include <functional>
#include <memory>

// The merged mail preview of the preview library, as the content library calls it.
class MailPreview {
public:
    virtual ~MailPreview() = default;
    // Shows, modally, the content merged for each address that SQL (a whole "SELECT * FROM ADDRESS"
    // statement) selects, on a connection of its own; Sig is appended to the plain text. Returns when
    // the preview closes.
    virtual void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig) = 0;
};

namespace mailpreview {

// A new preview object: the factory's (the program sets lm_mailview's), else one that shows nothing.
LM_CONTENTEDIT_EXPORT std::unique_ptr<MailPreview> create();

// Tests: while set, create() hands out the factory's objects (an empty factory restores the default).
LM_CONTENTEDIT_EXPORT void setFactory(std::function<std::unique_ptr<MailPreview>()> factory);

}  // namespace mailpreview
