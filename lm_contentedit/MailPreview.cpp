/*
 * Hands out MailPreview objects through a replaceable factory kept in a function-local static.
 * While no factory is set, create returns an object whose lm_mailview does nothing.
 */
#include "lm_contentedit/MailPreview.h"

namespace mailpreview {
namespace {

class NoPreview : public MailPreview {
public:
    void lm_mailview(const QString&, const QString&, const QString&, const QString&) override {}
};

std::function<std::unique_ptr<MailPreview>()>& factory() {
    static std::function<std::unique_ptr<MailPreview>()> f;
    return f;
}

}  // namespace

std::unique_ptr<MailPreview> create() {
    if (factory()) return factory()();
    return std::make_unique<NoPreview>();
}

void setFactory(std::function<std::unique_ptr<MailPreview>()> f) { factory() = std::move(f); }

}  // namespace mailpreview
