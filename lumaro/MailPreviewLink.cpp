#include "lumaro/MailPreviewLink.h"

#include "lm_contentedit/MailPreview.h"
#include "lm_mailview/lm_mailview.h"

namespace {

class LinkedPreview : public MailPreview {
public:
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig) override {
        Preview().lm_mailview(ConnStr, SQL, Content_No, Sig);
    }
};

}  // namespace

void useMailPreview() {
    mailpreview::setFactory([] { return std::make_unique<LinkedPreview>(); });
}
