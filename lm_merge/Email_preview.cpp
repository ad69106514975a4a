/*
 * Serves the preview entry points by forwarding to one MergeEngine in Preview mode, so its
 * connection and caches last across calls.
 */
#include "MergeEngine.h"
#include "lm_merge.h"

Email_preview::Email_preview() : engine_(std::make_unique<MergeEngine>(MergeEngine::Mode::Preview)) {}
Email_preview::~Email_preview() = default;

QString Email_preview::lm_merge_Text(const QString& Dbname, int Address_no, const QString& Text) {
    return engine_->mergeText(Dbname, Address_no, Text);
}

QString Email_preview::start_replace_Text(const QString& Dbconstr, int Address_no, const QString& Text) {
    return engine_->replaceOnce(Dbconstr, Address_no, Text);
}

// The address number is ignored, because checking only looks up keyword names.
bool Email_preview::CheckTextReplace(const QString& Dbconstr, int, const QString& Text) {
    return engine_->checkText(Dbconstr, Text);
}

bool Email_preview::mergeFailed() const { return engine_->failed(); }
