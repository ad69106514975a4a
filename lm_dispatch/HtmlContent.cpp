#include "lm_dispatch/HtmlContent.h"

#include "lm_dispatch/basSenderTools.h"
#include "platform/mail/ErrorNumbers.h"
#include "platform/mail/MailError.h"
#include "substitution/KeywordScan.h"

#include <QHash>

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

// A polynomial hash (modulo 2^61 - 1) of a text taken from its end, a character at a time: the hashes of every
// text that ends at one place come in one walk back from it.
class EndHash {
public:
    void prepend(QChar c) {
        hash_ = add(multiply(c.unicode(), power_), hash_);
        power_ = multiply(power_, kBase);
    }
    quint64 value() const { return hash_; }
    static quint64 of(QStringView text) {
        EndHash h;
        for (qsizetype k = text.size(); k-- > 0;) h.prepend(text[k]);
        return h.value();
    }

private:
    static constexpr quint64 kModulus = (quint64(1) << 61) - 1;
    static constexpr quint64 kBase = 1'000'003;
    static quint64 reduce(quint64 x) {
        const quint64 r = (x & kModulus) + (x >> 61);
        return r >= kModulus ? r - kModulus : r;
    }
    // a * b for a and b below 2^61, in halves that keep every step below 2^63.
    static quint64 multiply(quint64 a, quint64 b) {
        constexpr quint64 kLow31 = (quint64(1) << 31) - 1;
        const quint64 aHigh = a >> 31, aLow = a & kLow31, bHigh = b >> 31, bLow = b & kLow31;
        const quint64 middle = aLow * bHigh + aHigh * bLow;
        return reduce(aHigh * bHigh * 2 + (middle >> 30) + ((middle & ((quint64(1) << 30) - 1)) << 31) + aLow * bLow);
    }
    static quint64 add(quint64 a, quint64 b) { return reduce(a + b); }
    quint64 hash_ = 0;
    quint64 power_ = 1;
};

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
    // Every place of every keyword's token. A name holds no "}}" and ends with no brace, so a token holds "}}"
    // only at its end: the tokens that end at a "}}" of the content start after the "}}" before it, and one
    // walk back from each "}}" to the one before finds them all, each place known by the hash of what stands
    // there and then compared. Two tokens that end together overlap: the copies are then read whole.
    QHash<quint64, QStringList> tokensByHash;
    qsizetype longest = 0;
    for (const Keyword& k : scanKeywords(content)) {
        const QString token = keywordToken(k.name);
        QStringList& same = tokensByHash[EndHash::of(token)];
        if (!same.contains(token)) same << token;
        longest = std::max(longest, token.size());
    }
    const QStringView text(content);
    qsizetype previous = -1;  // the "}}" before
    for (qsizetype close = text.indexOf(u"}}"); close >= 0 && longest > 0; close = text.indexOf(u"}}", close + 1)) {
        const qsizetype end = close + 2;
        const qsizetype first = std::max({previous - 1, end - longest, qsizetype(0)});
        previous = close;
        EndHash h;
        bool found = false;
        for (qsizetype at = end; at-- > first;) {
            h.prepend(text[at]);
            if (text[at] != u'{' || text[at + 1] != u'{') continue;
            const auto same = tokensByHash.constFind(h.value());
            if (same == tokensByHash.constEnd() || !same->contains(text.sliced(at, end - at))) continue;
            if (found) {
                tokensKnown_ = false;
                return;
            }
            found = true;
            tokens_.append({at, end - at});
        }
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
