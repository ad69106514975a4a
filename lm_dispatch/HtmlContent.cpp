#include "lm_dispatch/HtmlContent.h"

#include "lm_dispatch/basSenderTools.h"
#include "platform/mail/ErrorNumbers.h"
#include "platform/mail/MailError.h"
#include "substitution/KeywordScan.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mailmessage {
namespace {

htmlurls::Page readPage(const QString& html, const htmlurls::Bound& bound) {
    try {
        return htmlurls::Page(html, bound);
    } catch (const htmlurls::TooComplex& e) {
        throw mail::Error(mail::errors::LocalFileError, e.why(), false);
    }
}

// The merge leaves out the text's last line break (CR LF, LF or CR): the copies are compared with the content
// without it.
QString asMerged(const QString& content) {
    if (content.endsWith(u"\r\n"_s)) return content.chopped(2);
    return content.endsWith(u'\n') || content.endsWith(u'\r') ? content.chopped(1) : content;
}

}  // namespace

HtmlContent::HtmlContent(const QString& contentHtml, const htmlurls::Bound& bound)
    : page_(readPage(asMerged(contentHtml), bound)) {
    const QString& content = page_.html();
    for (const auto& placeholder : basSenderTools::EnqPlaceholders({}, {}, {}, {}, {}, {}))
        for (qsizetype at = content.indexOf(placeholder.first); at >= 0; at = content.indexOf(placeholder.first, at + 1))
            tokens_.append({at, placeholder.first.size()});
    // Every place of every keyword's token, in one walk over the content however many keywords it holds: a
    // name holds no pair of braces and does not end with one, so a token standing at a "{{" ends at the first
    // "}}" after it.
    QSet<QString> keywords;
    qsizetype longest = 0;
    for (const Keyword& k : scanKeywords(content)) {
        const QString token = keywordToken(k.name);
        longest = std::max(longest, token.size());
        keywords.insert(token);
    }
    const QStringView text(content);
    for (qsizetype at = text.indexOf(u"{{"); at >= 0 && !keywords.isEmpty(); at = text.indexOf(u"{{", at + 1)) {
        const qsizetype close = text.mid(at + 2, std::min(longest, text.size() - at) - 2).indexOf(u"}}");
        if (close >= 0 && keywords.contains(text.mid(at, close + 4).toString())) tokens_.append({at, close + 4});
    }
    std::sort(tokens_.begin(), tokens_.end(), [](const Token& a, const Token& b) { return a.start < b.start; });
    for (qsizetype i = 1; i < tokens_.size(); ++i)
        if (tokens_[i].start < tokens_[i - 1].start + tokens_[i - 1].length) tokensKnown_ = false;
}

std::optional<QList<htmlurls::Change>> HtmlContent::changesTo(const QString& html, const Replacements& replacements,
                                                              const Replacements& placeholders) const {
    if (!tokensKnown_) return std::nullopt;
    // The placeholders fill the merged text in their order, values included.
    const auto fillFrom = [&](qsizetype first, QString text) {
        for (qsizetype k = first; k < placeholders.size(); ++k)
            text.replace(placeholders[k].first, placeholders[k].second);
        return text;
    };
    QHash<QString, QString> values;
    for (const auto& [token, value] : replacements) {
        const QString filled = fillFrom(0, value);
        const auto known = values.constFind(token);
        if (known != values.constEnd() && *known != filled) return std::nullopt;
        values.insert(token, filled);
    }
    for (qsizetype k = 0; k < placeholders.size(); ++k)
        if (!values.contains(placeholders[k].first))
            values.insert(placeholders[k].first, fillFrom(k + 1, placeholders[k].second));

    // html must be the content with each token written as its value.
    const QString& content = page_.html();
    QList<htmlurls::Change> changes;
    qsizetype from = 0;  // in content
    qsizetype at = 0;    // in html
    const auto same = [&](qsizetype length) {
        if (at + length > html.size() ||
            QStringView(content).sliced(from, length) != QStringView(html).sliced(at, length))
            return false;
        from += length;
        at += length;
        return true;
    };
    for (const Token& t : tokens_) {
        if (!same(t.start - from)) return std::nullopt;
        const QStringView token = QStringView(content).sliced(t.start, t.length);
        const auto value = values.constFind(token.toString());
        const QStringView written = value == values.constEnd() ? token : QStringView(*value);
        if (QStringView(html).sliced(at).left(written.size()) != written) return std::nullopt;
        if (written != token) changes.append({t.start, t.length, written.toString()});
        from += t.length;
        at += written.size();
    }
    if (!same(content.size() - from) || at != html.size()) return std::nullopt;
    return changes;
}

}  // namespace mailmessage
