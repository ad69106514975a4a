#pragma once

#include "lm_dispatch/lm_dispatch_export.h"
#include "platform/html/HtmlUrls.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace mailmessage {

// What the mail run's merge wrote in place of each keyword token of the content ({{name}} or a questionnaire
// placeholder), as the merge lists it (ReplaceText::lastReplacements).
using Replacements = QList<std::pair<QString, QString>>;

// An HTML content read once for a run: its pictures, and where its keywords and questionnaire placeholders
// stand. A merged copy that is the content with those tokens replaced is then rewritten from what was read
// (htmlurls::Page::rewriteChanged), reading again only the values the merge changed, instead of the whole
// page for every address.
class LM_DISPATCH_EXPORT HtmlContent {
public:
    // Throws mail::Error 11102 when the page is beyond bound (htmlurls::TooComplex), naming why.
    explicit HtmlContent(const QString& contentHtml, const htmlurls::Bound& bound = {});

    const htmlurls::Page& page() const { return page_; }
    // The changes that make the content into html: the tokens replaced as listed, the values then filled
    // as the placeholders are (fill: a text with the questionnaire placeholders filled). Nothing when html
    // is not that (a line the merge dropped, a value holding a token, a token the merge replaced
    // differently in two places): the copy is then read whole.
    std::optional<QList<htmlurls::Change>> changesTo(const QString& html, const Replacements& replacements,
                                                     const Replacements& placeholders) const;

private:
    struct Token {
        qsizetype start;
        qsizetype length;
    };
    htmlurls::Page page_;
    QList<Token> tokens_;  // in order, none overlapping
    bool tokensKnown_ = true;
};

}  // namespace mailmessage
