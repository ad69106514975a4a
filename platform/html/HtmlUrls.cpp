#include "platform/html/HtmlUrls.h"

#include "platform/html/CssUrls.h"
#include "platform/text/HtmlText.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace htmlurls {
namespace {

// What holds URLs, and how they are written in it.
enum class Kind { Url, Srcset, Style, StyleText };

struct Holder {
    Kind kind;
    qsizetype start;  // in the document (UTF-16 units); -1 when it cannot be placed
    qsizetype length;
    QString text;  // the attribute's decoded value, or the style element's text
};

// One URL inside a holder's text.
struct Part {
    qsizetype start;
    qsizetype length;
    QString url;
    cssurls::Url css;  // a style's: how it is written
};

bool isHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// As the URL parser takes a value: C0 controls and spaces cut from both ends, tabs and line breaks dropped.
QString browserUrl(QString url) {
    qsizetype b = 0;
    qsizetype e = url.size();
    while (b < e && url.at(b).unicode() <= 0x20) ++b;
    while (e > b && url.at(e - 1).unicode() <= 0x20) --e;
    url = url.mid(b, e - b);
    url.remove(u'\t');
    url.remove(u'\n');
    url.remove(u'\r');
    return url;
}

std::optional<Kind> kindOf(const GumboElement& e, const GumboAttribute& a) {
    const char* name = a.name;
    if (a.attr_namespace == GUMBO_ATTR_NAMESPACE_NONE && std::strcmp(name, "style") == 0) return Kind::Style;
    if (std::strcmp(name, "srcset") == 0) return Kind::Srcset;
    for (const char* any : {"src", "background", "poster", "lowsrc", "dynsrc"})
        if (std::strcmp(name, any) == 0) return Kind::Url;
    if (std::strcmp(name, "data") == 0 && e.tag == GUMBO_TAG_OBJECT) return Kind::Url;
    if (std::strcmp(name, "href") == 0) {
        if (e.tag_namespace == GUMBO_NAMESPACE_SVG)
            return e.tag == GUMBO_TAG_A ? std::nullopt : std::optional(Kind::Url);
        if (e.tag == GUMBO_TAG_LINK || e.tag == GUMBO_TAG_BASE) return Kind::Url;
    }
    return std::nullopt;
}

// The parse of one document, and its places in UTF-16 units.
class Parse {
public:
    explicit Parse(const QString& html) : bytes_(html.toUtf8()), sourceBytes_(bytes_.size()) {
        // A tag cut off by the end is dropped by a browser, but its text goes out: closing whatever was open
        // (a quoted value of either kind, the tag) lets the parser read it.
        bytes_ += "\"'>";
        units_.resize(static_cast<size_t>(bytes_.size()) + 1);
        qsizetype u = 0;
        for (qsizetype k = 0; k < bytes_.size(); ++k) {
            units_[static_cast<size_t>(k)] = u;
            const auto b = static_cast<unsigned char>(bytes_.at(k));
            if ((b & 0xC0) != 0x80) u += b >= 0xF0 ? 2 : 1;  // a lead byte: four-byte forms are pairs
        }
        units_.back() = u;
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;
        output_.reset(
            gumbo_parse_with_options(&options, bytes_.constData(), static_cast<size_t>(bytes_.size())));
    }

    QList<Holder> holders() const {
        QList<Holder> found;
        if (!output_) return found;
        std::vector<const GumboNode*> stack{output_->document};
        while (!stack.empty()) {
            const GumboNode* node = stack.back();
            stack.pop_back();
            const GumboVector* children = nullptr;
            if (node->type == GUMBO_NODE_DOCUMENT) {
                children = &node->v.document.children;
            } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
                const GumboElement& e = node->v.element;
                children = &e.children;
                for (unsigned k = 0; k < e.attributes.length; ++k) {
                    const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
                    if (const std::optional<Kind> kind = kindOf(e, *a)) found << attribute(*kind, *a);
                }
                if (e.tag == GUMBO_TAG_STYLE)
                    for (unsigned k = 0; k < e.children.length; ++k)
                        if (const auto* t = static_cast<const GumboNode*>(e.children.data[k]);
                            t->type == GUMBO_NODE_TEXT || t->type == GUMBO_NODE_WHITESPACE ||
                            t->type == GUMBO_NODE_CDATA)
                            found << styleText(t->v.text);
            }
            if (children)  // in document order: the first child on top
                for (unsigned k = children->length; k > 0; --k)
                    stack.push_back(static_cast<const GumboNode*>(children->data[k - 1]));
        }
        return found;
    }

private:
    struct Free {
        void operator()(GumboOutput* o) const { gumbo_destroy_output(&kGumboDefaultOptions, o); }
    };

    qsizetype offsetOf(const char* p) const { return p ? p - bytes_.constData() : -1; }

    // The attribute's value as written, quotes included, in bytes. The parser starts an unquoted value after
    // a character reference it begins with ("src=&sol;a.png" from "a.png"): the value begins after the '='.
    std::optional<std::pair<qsizetype, qsizetype>> valueBytes(const GumboAttribute& a) const {
        const GumboStringPiece& v = a.original_value;
        qsizetype b = offsetOf(v.data);
        if (b < 0 || v.length == 0) return std::nullopt;
        const qsizetype e = b + static_cast<qsizetype>(v.length);
        const char first = bytes_.at(b);
        if (!((first == '"' || first == '\'') && v.length >= 2 && bytes_.at(e - 1) == first)) {
            while (b > 0 && !isHtmlBlank(bytes_.at(b - 1)) && bytes_.at(b - 1) != '=' &&
                   bytes_.at(b - 1) != '<')
                --b;
            qsizetype q = b;
            while (q > 0 && isHtmlBlank(bytes_.at(q - 1))) --q;
            if (q == 0 || bytes_.at(q - 1) != '=') return std::nullopt;
        }
        return std::pair{b, e};
    }

    Holder attribute(Kind kind, const GumboAttribute& a) const {
        Holder h{kind, -1, 0, QString::fromUtf8(a.value)};
        const auto range = valueBytes(a);
        if (range && range->second > sourceBytes_) {
            // Closed by what was added after the end: that is not the value, and not a place to rewrite.
            const char quote = bytes_.at(range->first);
            const qsizetype added = range->second - sourceBytes_ - ((quote == '"' || quote == '\'') ? 1 : 0);
            h.text.chop(std::max<qsizetype>(added, 0));
        } else if (range) {
            h.start = units_[static_cast<size_t>(range->first)];
            h.length = units_[static_cast<size_t>(range->second)] - h.start;
        }
        return h;
    }

    // A style element's text is raw text: read as written, unless the parser changed it (a NUL, an SVG
    // style's references), which then cannot be rewritten in place.
    Holder styleText(const GumboText& t) const {
        const qsizetype b = offsetOf(t.original_text.data);
        const qsizetype e = b + static_cast<qsizetype>(t.original_text.length);
        const QByteArray decoded(t.text);
        // The parser reads CR LF and CR as LF, as CSS does too: only other changes count.
        const QByteArray original =
            b < 0 ? QByteArray() : bytes_.sliced(b, e - b).replace("\r\n", "\n").replace('\r', '\n');
        if (b < 0 || original != decoded)
            return {Kind::StyleText, -1, 0, QString::fromUtf8(decoded)};
        const qsizetype end = std::min(e, sourceBytes_);
        const qsizetype start = units_[static_cast<size_t>(b)];
        return {Kind::StyleText, start, units_[static_cast<size_t>(end)] - start,
                QString::fromUtf8(QByteArrayView(bytes_).sliced(b, end - b))};
    }

    QByteArray bytes_;
    qsizetype sourceBytes_;
    std::vector<qsizetype> units_;  // UTF-16 index of each byte that starts a character
    std::unique_ptr<GumboOutput, Free> output_;
};

// The candidates of a srcset value as the HTML standard splits them: each URL up to a blank, commas at its
// end cut off; the descriptors after it up to a comma outside parentheses.
QList<Part> srcsetParts(const QString& s) {
    QList<Part> parts;
    const qsizetype n = s.size();
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    };
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (blank(s.at(i)) || s.at(i) == u',')) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && !blank(s.at(i))) ++i;
        qsizetype end = i;
        const bool commaEnded = s.at(end - 1) == u',';
        while (end > start && s.at(end - 1) == u',') --end;
        if (end > start) parts.append({start, end - start, s.mid(start, end - start), {}});
        if (commaEnded) continue;
        int depth = 0;
        for (; i < n; ++i) {
            const QChar c = s.at(i);
            if (c == u'(')
                ++depth;
            else if (c == u')' && depth > 0)
                --depth;
            else if (c == u',' && depth == 0) {
                ++i;
                break;
            }
        }
    }
    return parts;
}

QList<Part> partsOf(const Holder& h) {
    switch (h.kind) {
        case Kind::Url:
            return {{0, h.text.size(), h.text, {}}};
        case Kind::Srcset:
            return srcsetParts(h.text);
        case Kind::Style:
        case Kind::StyleText:
            break;
    }
    QList<Part> parts;
    for (const cssurls::Url& u : cssurls::urls(h.text)) parts.append({u.start, u.length, u.url, u});
    return parts;
}

// A URL as it may stand in a srcset candidate, which a blank would end.
QString srcsetSafe(const QString& url) {
    QString out;
    for (const QChar c : url)
        out += c.unicode() <= 0x20 ? u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper()
                                   : QString(c);
    return out;
}

}  // namespace

QList<Reference> references(const QString& html) {
    QList<Reference> found;
    for (const Holder& h : Parse(html).holders())
        for (const Part& p : partsOf(h))
            if (QString url = browserUrl(p.url); !url.isEmpty())
                found.append({std::move(url), h.start, h.length});
    return found;
}

Rewritten rewrite(const QString& html,
                  const std::function<std::optional<QString>(const QString& url)>& replace) {
    struct Edit {
        qsizetype start;
        qsizetype length;
        QString text;
        QStringList urls;
    };
    QList<Edit> edits;
    Rewritten out{html, {}};
    for (const Holder& h : Parse(html).holders()) {
        QString text = h.text;
        QStringList replaced;
        const QList<Part> parts = partsOf(h);
        for (auto p = parts.crbegin(); p != parts.crend();
             ++p) {  // from the end: the places before stay valid
            const QString url = browserUrl(p->url);
            if (url.isEmpty()) continue;
            const std::optional<QString> other = replace(url);
            if (!other) continue;
            replaced.prepend(url);
            const QString written = h.kind == Kind::Url      ? *other
                                    : h.kind == Kind::Srcset ? srcsetSafe(*other)
                                                             : cssurls::written(p->css, *other);
            text.replace(p->start, p->length, written);
        }
        if (replaced.isEmpty()) continue;
        if (h.start < 0) {
            out.unplaced << replaced;
            continue;
        }
        edits.append({h.start, h.length,
                      h.kind == Kind::StyleText ? text : u'"' + text::htmlEscaped(text) + u'"', replaced});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    qsizetype limit = html.size();
    const Edit* last = nullptr;
    for (const Edit& e : edits) {
        // An element the parser made again (a <b> or <font> left open across a paragraph) has the same
        // attribute, at the same place: written once.
        if (last && last->start == e.start && last->length == e.length) continue;
        last = &e;
        if (e.start + e.length > limit) {  // two places the parser gave overlap: neither is trusted
            out.unplaced << e.urls;
            continue;
        }
        out.html.replace(e.start, e.length, e.text);
        limit = e.start;
    }
    return out;
}

}  // namespace htmlurls
