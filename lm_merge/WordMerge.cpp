#include "lm_merge/lm_merge.h"

#include "platform/document/Office.h"

// The Word members; the merge itself comes with the word processor's keyword replacement.

void ReplaceText::lm_merge_word(const QString&, int, const QString& WordText) { wordPath_ = WordText; }
std::shared_ptr<office::Document> ReplaceText::lm_GetWordDoc() { return nullptr; }
std::shared_ptr<office::Application> ReplaceText::lm_GetWordApp() { return office::start(); }
void ReplaceText::close_word_app() {}
void ReplaceText::lm_CloseWord() {}
bool ReplaceText::CheckWordReplace(const QString&, int, const QString& WordText) {
    wordPath_ = WordText;
    return false;
}
void ReplaceText::create_word_app() {}
void ReplaceText::open_word_app(const QString&, bool) {}
void ReplaceText::InsertKey(const QString&) {}
void ReplaceText::GetActiveWord() {}
