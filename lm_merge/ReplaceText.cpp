/*
 * Forwards every merge of KeywordMerge to one MergeEngine the object owns. The subclass's kind
 * builds that engine in send mode (ReplaceText) or preview mode (Email_preview). Text and HTML
 * merges differ only in the markup passed on, and each comes in a form that names the book and one
 * on the caller's connection. Failure state and replacements live in the engine, so they describe
 * the last call on this object.
 */
#include "lm_merge/MergeEngine.h"
#include "lm_merge/lm_merge.h"

// A function-local static: every caller in the process gets the same list, created on first use.
QList<KeywordEntry>& lm_merge::keywordTable() {
    static QList<KeywordEntry> table;
    return table;
}

KeywordMerge::KeywordMerge(Kind kind)
    : engine_(std::make_unique<MergeEngine>(kind == Kind::Send ? MergeEngine::Mode::Send
                                                               : MergeEngine::Mode::Preview)) {}
KeywordMerge::~KeywordMerge() = default;

QString KeywordMerge::lm_merge_Text(const QString& Dbname, int Address_no, const QString& Text) {
    return engine_->mergeText(Dbname, Address_no, Text, MergeEngine::Markup::Text);
}

QString KeywordMerge::lm_merge_Html(const QString& Dbname, int Address_no, const QString& Html) {
    return engine_->mergeText(Dbname, Address_no, Html, MergeEngine::Markup::Html);
}

QString KeywordMerge::start_replace_Text(const QString& Dbconstr, int Address_no, const QString& Text) {
    return engine_->replaceOnce(Dbconstr, Address_no, Text);
}

QString KeywordMerge::lm_merge_Text(db::Connection& Book, int Address_no, const QString& Text) {
    return engine_->mergeText(Book, Address_no, Text, MergeEngine::Markup::Text);
}

QString KeywordMerge::lm_merge_Html(db::Connection& Book, int Address_no, const QString& Html) {
    return engine_->mergeText(Book, Address_no, Html, MergeEngine::Markup::Html);
}

QString KeywordMerge::start_replace_Text(db::Connection& Book, int Address_no, const QString& Text) {
    return engine_->replaceOnce(Book, Address_no, Text);
}

// The address number is dropped, so the check depends only on the book and the text.
bool KeywordMerge::CheckTextReplace(const QString& Dbconstr, int, const QString& Text) {
    return engine_->checkText(Dbconstr, Text);
}

bool KeywordMerge::mergeFailed() const { return engine_->failed(); }
const QList<std::pair<QString, QString>>& KeywordMerge::lastReplacements() const { return engine_->replacements(); }
void KeywordMerge::setMergeFailed(bool failed) { engine_->setFailed(failed); }

ReplaceText::ReplaceText() : KeywordMerge(Kind::Send) {}

Email_preview::Email_preview() : KeywordMerge(Kind::Preview) {}
