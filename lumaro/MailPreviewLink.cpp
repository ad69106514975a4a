/*
 * Connects the content library's preview interface to two viewers. One subclass forwards to
 * lm_mailview's Preview and the other to lm_docview's. useMailPreview registers newMailPreview as
 * the library's mail factory, while docpreview keeps a factory of its own that can be replaced.
 */
#include "lumaro/MailPreviewLink.h"

#include "lm_contentedit/MailPreview.h"
#include "lm_docview/lm_docview.h"
#include "lm_mailview/lm_mailview.h"

namespace {

class LinkedPreview : public MailPreview {
public:
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig) override {
        Preview().lm_mailview(ConnStr, SQL, Content_No, Sig);
    }
};

class LinkedDocPreview : public MailPreview {
public:
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig) override {
        lm_docview::Preview().lm_mailview(ConnStr, SQL, Content_No, Sig);
    }
};

}  // namespace

void useMailPreview() { mailpreview::setFactory(newMailPreview); }

std::unique_ptr<MailPreview> newMailPreview() { return std::make_unique<LinkedPreview>(); }

namespace docpreview {
namespace {

std::function<std::unique_ptr<MailPreview>()>& factory() {
    static std::function<std::unique_ptr<MailPreview>()> f;
    return f;
}

}  // namespace

// An empty std::function tests false, so until setFactory is given a callable, each call makes a
// LinkedDocPreview.
std::unique_ptr<MailPreview> create() { return factory() ? factory()() : std::make_unique<LinkedDocPreview>(); }

void setFactory(std::function<std::unique_ptr<MailPreview>()> f) { factory() = std::move(f); }

}  // namespace docpreview
