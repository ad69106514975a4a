#include "MergeEngine.h"
#include "lm_merge.h"

QList<KeywordEntry>& lm_merge::keywordTable() {
    static QList<KeywordEntry> table;
    return table;
}

ReplaceText::ReplaceText() : engine_(std::make_unique<MergeEngine>(MergeEngine::Mode::Send)) {}
ReplaceText::~ReplaceText() = default;

QString ReplaceText::lm_merge_Text(const QString& Dbname, int Address_no, const QString& Text) {
    return engine_->mergeText(Dbname, Address_no, Text);
}

QString ReplaceText::start_replace_Text(const QString& Dbconstr, int Address_no, const QString& Text) {
    return engine_->replaceOnce(Dbconstr, Address_no, Text);
}

bool ReplaceText::CheckTextReplace(const QString& Dbconstr, int, const QString& Text) {
    return engine_->checkText(Dbconstr, Text);
}

bool ReplaceText::mergeFailed() const { return engine_->failed(); }
