#include "platform/html/HtmlHolders.h"

#include "platform/html/CssUrls.h"
#include "platform/html/GumboBound.h"
#include "platform/text/HtmlText.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace htmlurls::detail {
namespace {

bool isHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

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

bool named(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

const GumboAttribute* attributeNamed(const GumboElement& e, const char* name) {
    for (unsigned k = 0; k < e.attributes.length; ++k) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
        if (std::strcmp(a->name, name) == 0) return a;
    }
    return nullptr;
}

// SVG's <set> and <animate>, which give the attribute named by attributeName other values in turn.
bool isAnimation(const GumboElement& e) {
    if (e.tag_namespace != GUMBO_NAMESPACE_SVG || e.tag != GUMBO_TAG_UNKNOWN || !e.original_tag.data) return false;
    GumboStringPiece tag = e.original_tag;
    gumbo_tag_from_original_text(&tag);
    const QByteArrayView written(tag.data, static_cast<qsizetype>(tag.length));
    return written.compare("set", Qt::CaseInsensitive) == 0 || written.compare("animate", Qt::CaseInsensitive) == 0;
}

// What SVG draws with: a url() there loads its target as a style's does.
bool drawsWith(const char* name) {
    return named(name, {"fill", "stroke", "filter", "mask", "clip-path", "marker", "marker-start", "marker-mid",
                        "marker-end", "cursor"});
}

// An animation loads each value it gives as the attribute it animates would load it: an href's as a URL, a
// drawing attribute's url() as a style's.
std::optional<Kind> animatedKind(const GumboElement& e, const char* valueName) {
    const GumboAttribute* target = attributeNamed(e, "attributeName");
    if (!target) return std::nullopt;
    const QByteArray name = QByteArray(target->value).trimmed();
    if (name == "href" || name == "xlink:href")
        return std::strcmp(valueName, "values") == 0 ? Kind::UrlList : Kind::Url;
    if (drawsWith(name.constData())) return Kind::Style;
    return std::nullopt;
}

std::optional<Kind> kindOf(const GumboElement& e, const GumboAttribute& a) {
    const char* name = a.name;
    if (a.attr_namespace == GUMBO_ATTR_NAMESPACE_NONE && std::strcmp(name, "style") == 0) return Kind::Style;
    if (std::strcmp(name, "srcset") == 0) return Kind::Srcset;
    if (named(name, {"src", "background", "poster", "lowsrc", "dynsrc"})) return Kind::Url;
    if (drawsWith(name)) return Kind::Style;
    // A picture preloaded by its candidates (<link rel=preload as=image imagesrcset>).
    if (std::strcmp(name, "imagesrcset") == 0 && e.tag == GUMBO_TAG_LINK) return Kind::Srcset;
    if (std::strcmp(name, "data") == 0 && e.tag == GUMBO_TAG_OBJECT) return Kind::Url;
    if (std::strcmp(name, "srcdoc") == 0 && e.tag == GUMBO_TAG_IFRAME) return Kind::Srcdoc;
    if (std::strcmp(name, "content") == 0 && e.tag == GUMBO_TAG_META) {
        const GumboAttribute* equiv = attributeNamed(e, "http-equiv");
        if (equiv && QString::fromUtf8(equiv->value).trimmed().compare(u"refresh"_s, Qt::CaseInsensitive) == 0)
            return Kind::Refresh;
    }
    if (named(name, {"to", "from", "by", "values"}) && isAnimation(e)) return animatedKind(e, name);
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
    Parse(const QString& html, gumbobound::Budget& budget, int depth)
        : bytes_(html.toUtf8()), sourceBytes_(bytes_.size()), budget_(budget), depth_(depth) {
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
        tree_ = std::make_unique<gumbobound::Tree>(bytes_, budget);
    }

    Reading read() {
        Reading r;
        const GumboOutput* output = tree_->output();
        if (!output) return r;
        std::vector<const GumboNode*> stack{output->document};
        while (!stack.empty()) {
            const GumboNode* node = stack.back();
            stack.pop_back();
            const GumboVector* children = nullptr;
            if (node->type == GUMBO_NODE_DOCUMENT) {
                children = &node->v.document.children;
            } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
                const GumboElement& e = node->v.element;
                element(e, r);
                if (!(e.tag == GUMBO_TAG_SELECT && e.tag_namespace == GUMBO_NAMESPACE_HTML && selectContent(e, r)))
                    children = &e.children;
            } else if (node->type == GUMBO_NODE_COMMENT) {
                comment(node->v.text, r);
            } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
                const GumboNode* parent = node->parent;
                const bool held = parent && parent->type == GUMBO_NODE_ELEMENT &&
                                  (parent->v.element.tag == GUMBO_TAG_STYLE ||
                                   parent->v.element.tag == GUMBO_TAG_NOEMBED ||
                                   parent->v.element.tag == GUMBO_TAG_NOFRAMES);
                if (!held) text(node->v.text, r);
            }
            if (children)  // in document order: the first child on top
                for (unsigned k = children->length; k > 0; --k)
                    stack.push_back(static_cast<const GumboNode*>(children->data[k - 1]));
        }
        return r;
    }

private:
    qsizetype offsetOf(const char* p) const { return p ? p - bytes_.constData() : -1; }
    qsizetype unitAt(qsizetype byte) const { return units_[static_cast<size_t>(byte)]; }

    void addHolder(Holder h, Reading& r) {
        if (h.kind == Kind::Document || h.kind == Kind::Srcdoc) readInner(h, budget_, depth_ + 1);
        if (h.start >= 0)
            r.regions.push_back({h.start, h.start + h.length, Context::Holder, h.quote,
                                 static_cast<qsizetype>(r.holders.size())});
        r.holders.push_back(std::move(h));
    }

    void element(const GumboElement& e, Reading& r) {
        for (unsigned k = 0; k < e.attributes.length; ++k) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
            if (const std::optional<Kind> kind = kindOf(e, *a)) {
                addHolder(attribute(*kind, *a), r);
                continue;
            }
            // A <meta> may become a refresh by any of its values, an <annotation-xml> hold HTML by its
            // encoding, an <input> that is not hidden drop a later <frameset> by its type, an SVG animation
            // give an href by its attributeName: a change there is read whole.
            if (e.tag == GUMBO_TAG_META || e.tag == GUMBO_TAG_ANNOTATION_XML) continue;
            if (e.tag == GUMBO_TAG_INPUT && std::strcmp(a->name, "type") == 0) continue;
            if (std::strcmp(a->name, "attributeName") == 0 && isAnimation(e)) continue;
            const auto range = valueBytes(*a);
            if (!range || range->second > sourceBytes_) continue;
            const char quote = bytes_.at(range->first);
            if (quote != '"' && quote != '\'') continue;
            r.regions.push_back({unitAt(range->first + 1), unitAt(range->second - 1), Context::Value,
                                 QChar::fromLatin1(quote), -1});
        }
        if (e.tag == GUMBO_TAG_STYLE || e.tag == GUMBO_TAG_NOEMBED || e.tag == GUMBO_TAG_NOFRAMES)
            for (unsigned k = 0; k < e.children.length; ++k)
                if (const auto* t = static_cast<const GumboNode*>(e.children.data[k]);
                    t->type == GUMBO_NODE_TEXT || t->type == GUMBO_NODE_WHITESPACE || t->type == GUMBO_NODE_CDATA)
                    addHolder(rawText(e.tag == GUMBO_TAG_STYLE ? Kind::StyleText : Kind::Document, t->v.text,
                                      t->v.text.original_text.data, t->v.text.original_text.length,
                                      e.tag_namespace != GUMBO_NAMESPACE_HTML),
                              r);
    }

    // What a <select> holds, read as a page of its own in its place. The parser drops what an option may
    // hold but its text (an <img> among it), which browsers now show, and load. A change in it reads the
    // copy whole.
    bool selectContent(const GumboElement& e, Reading& r) {
        const qsizetype tag = offsetOf(e.original_tag.data);
        if (tag < 0 || e.original_tag.length == 0) return false;
        const qsizetype from = tag + static_cast<qsizetype>(e.original_tag.length);
        // It ends at its end tag, or where what closed it begins (an <input>, a cell, the end).
        const qsizetype to = std::min(e.original_end_tag.length > 0 ? offsetOf(e.original_end_tag.data)
                                                                     : static_cast<qsizetype>(e.end_pos.offset),
                                      sourceBytes_);
        if (to <= from) return from <= sourceBytes_;
        const qsizetype start = unitAt(from);
        Reading inside = detail::read(QString::fromUtf8(QByteArrayView(bytes_).sliced(from, to - from)), budget_, depth_ + 1);
        for (Holder& h : inside.holders) {
            if (h.start >= 0) h.start += start;
            r.holders.push_back(std::move(h));
        }
        r.regions.push_back({start, unitAt(to), Context::Holder, {}, -1});
        return true;
    }

    // A comment's text between its delimiters ("<!--" and "-->", or "<?"/"<!" and ">" of what the parser
    // reads as one).
    void comment(const GumboText& t, Reading& r) {
        const qsizetype b = offsetOf(t.original_text.data);
        if (b < 0) return;
        const QByteArrayView written(t.original_text.data, static_cast<qsizetype>(t.original_text.length));
        const qsizetype open = written.startsWith("<!--") ? 4 : written.startsWith("<?") ? 1 : 2;
        qsizetype end = written.size();
        if (written.endsWith("--!>"))
            end -= 4;
        else if (open == 4 && written.endsWith("-->"))
            end -= 3;
        else if (written.endsWith(">"))
            end -= 1;
        if (end < open) return;
        const QString decoded = QString::fromUtf8(t.text);
        std::optional<Kind> kind;
        if (isConditional(decoded))
            kind = Kind::Document;
        else if (open == 1 && decoded.startsWith(u"?xml-stylesheet"_s, Qt::CaseInsensitive))
            kind = Kind::XmlStylesheet;
        if (kind) {
            Holder h = rawText(*kind, t, t.original_text.data + open, static_cast<size_t>(end - open), false);
            h.comment = true;
            addHolder(std::move(h), r);
            return;
        }
        if (b + end <= sourceBytes_) r.regions.push_back({unitAt(b + open), unitAt(b + end), Context::Comment, {}, -1});
    }

    void text(const GumboText& t, Reading& r) {
        const qsizetype b = offsetOf(t.original_text.data);
        const qsizetype e = b + static_cast<qsizetype>(t.original_text.length);
        if (b < 0 || e > sourceBytes_) return;
        // Text the parser gathered from around markup (foster parenting) is no place to change freely.
        if (QByteArrayView(bytes_).sliced(b, e - b).contains('<')) return;
        r.regions.push_back({unitAt(b), unitAt(e), Context::Text, {}, -1});
    }

    // The attribute's value as written, quotes included, in bytes. The parser starts an unquoted value after
    // a character reference it begins with ("src=&sol;a.png" from "a.png"): the value begins after the '='.
    std::optional<std::pair<qsizetype, qsizetype>> valueBytes(const GumboAttribute& a) const {
        const GumboStringPiece& v = a.original_value;
        qsizetype b = offsetOf(v.data);
        if (b < 0 || v.length == 0) return std::nullopt;
        const qsizetype e = b + static_cast<qsizetype>(v.length);
        const char first = bytes_.at(b);
        if (!((first == '"' || first == '\'') && v.length >= 2 && bytes_.at(e - 1) == first)) {
            while (b > 0 && !isHtmlBlank(bytes_.at(b - 1)) && bytes_.at(b - 1) != '=' && bytes_.at(b - 1) != '<') --b;
            qsizetype q = b;
            while (q > 0 && isHtmlBlank(bytes_.at(q - 1))) --q;
            if (q == 0 || bytes_.at(q - 1) != '=') return std::nullopt;
        }
        return std::pair{b, e};
    }

    Holder attribute(Kind kind, const GumboAttribute& a) const {
        Holder h;
        h.kind = kind;
        h.text = QString::fromUtf8(a.value);
        const auto range = valueBytes(a);
        if (range && range->second > sourceBytes_) {
            // Closed by what was added after the end: that is not the value, and not a place to rewrite.
            const char quote = bytes_.at(range->first);
            const qsizetype added = range->second - sourceBytes_ - ((quote == '"' || quote == '\'') ? 1 : 0);
            h.text.chop(std::max<qsizetype>(added, 0));
        } else if (range) {
            const char quote = bytes_.at(range->first);
            if (quote == '"' || quote == '\'') h.quote = QChar::fromLatin1(quote);
            h.start = unitAt(range->first);
            h.length = unitAt(range->second) - h.start;
        }
        return h;
    }

    // Raw text (a style element's, a comment's) is read as written, unless the parser changed it (a NUL, an
    // SVG style's references), which then cannot be rewritten in place. decodes: the text of an SVG or
    // MathML element, whose references the parser decodes.
    Holder rawText(Kind kind, const GumboText& t, const char* from, size_t length, bool decodes) const {
        Holder h;
        h.kind = kind;
        h.decoded = decodes;
        const qsizetype b = offsetOf(from);
        const qsizetype e = b + static_cast<qsizetype>(length);
        const QByteArray decoded(t.text);
        // The parser reads CR LF and CR as LF, as CSS does too: only other changes count.
        const QByteArray original =
            b < 0 ? QByteArray() : bytes_.sliced(b, e - b).replace("\r\n", "\n").replace('\r', '\n');
        if (b < 0 || original != decoded) {
            h.text = QString::fromUtf8(decoded);
            return h;
        }
        const qsizetype end = std::min(e, sourceBytes_);
        h.start = unitAt(b);
        h.length = unitAt(end) - h.start;
        h.text = QString::fromUtf8(QByteArrayView(bytes_).sliced(b, end - b));
        return h;
    }

    QByteArray bytes_;
    qsizetype sourceBytes_;
    gumbobound::Budget& budget_;
    int depth_;
    std::vector<qsizetype> units_;  // UTF-16 index of each byte that starts a character
    std::unique_ptr<gumbobound::Tree> tree_;
};

// One URL inside a holder's text, and how another is written there.
struct Part {
    qsizetype start;
    qsizetype length;
    QString url;
    cssurls::Url css;  // a style's: how it is written
    QChar quote;       // a refresh URL's quote
};

// The candidates of a srcset value as the HTML standard splits them: each URL up to a blank, commas at its
// end cut off; the descriptors after it up to a comma outside parentheses.
QList<Part> srcsetParts(const QString& s) {
    QList<Part> parts;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (isBlank(s.at(i)) || s.at(i) == u',')) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && !isBlank(s.at(i))) ++i;
        qsizetype end = i;
        const bool commaEnded = s.at(end - 1) == u',';
        while (end > start && s.at(end - 1) == u',') --end;
        if (end > start) parts.append({start, end - start, s.mid(start, end - start), {}, {}});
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

// The URL of a refresh's content as the HTML standard reads it: after the time, a ";" or ",", "url=", and
// within quotes when it opens with one.
QList<Part> refreshParts(const QString& s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto blanks = [&] {
        while (i < n && isBlank(s.at(i))) ++i;
    };
    blanks();
    const qsizetype digits = i;
    while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 0x80) ++i;
    if (i == digits && (i >= n || s.at(i) != u'.')) return {};
    while (i < n && ((s.at(i).isDigit() && s.at(i).unicode() < 0x80) || s.at(i) == u'.')) ++i;
    if (i < n && s.at(i) != u';' && s.at(i) != u',' && !isBlank(s.at(i))) return {};
    blanks();
    if (i < n && (s.at(i) == u';' || s.at(i) == u',')) ++i;
    blanks();
    if (i >= n) return {};
    qsizetype start = i;
    if (s.mid(i, 3).compare(u"url"_s, Qt::CaseInsensitive) == 0) {
        qsizetype k = i + 3;
        while (k < n && isBlank(s.at(k))) ++k;
        if (k < n && s.at(k) == u'=') {
            ++k;
            while (k < n && isBlank(s.at(k))) ++k;
            start = k;
        }
    }
    QChar quote;
    if (start < n && (s.at(start) == u'"' || s.at(start) == u'\'')) quote = s.at(start++);
    qsizetype end = n;
    if (!quote.isNull()) {
        const qsizetype q = s.indexOf(quote, start);
        if (q >= 0) end = q;
    }
    return {{start, end - start, s.mid(start, end - start), {}, quote}};
}

// The values of an SVG animation's list, each without the blanks around it.
QList<Part> listParts(const QString& s) {
    QList<Part> parts;
    for (qsizetype from = 0; from <= s.size();) {
        qsizetype end = s.indexOf(u';', from);
        if (end < 0) end = s.size();
        qsizetype start = from;
        qsizetype last = end;
        while (start < last && isBlank(s.at(start))) ++start;
        while (last > start && isBlank(s.at(last - 1))) --last;
        if (last > start) parts.append({start, last - start, s.mid(start, last - start), {}, {}});
        from = end + 1;
    }
    return parts;
}

QString xmlDecoded(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != u'&') {
            out += s.at(i);
            continue;
        }
        const qsizetype semi = s.indexOf(u';', i);
        if (semi < 0) {
            out += s.mid(i);
            break;
        }
        const QString name = s.mid(i + 1, semi - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (name.startsWith(u"#x"_s, Qt::CaseInsensitive))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt(&ok, 10);
        const QString known = name == u"amp"_s    ? u"&"_s
                              : name == u"lt"_s   ? u"<"_s
                              : name == u"gt"_s   ? u">"_s
                              : name == u"quot"_s ? u"\""_s
                              : name == u"apos"_s ? u"'"_s
                                                  : QString();
        if (ok && code > 0 && code <= 0x10FFFF)
            out += QString::fromUcs4(&code, 1);
        else if (!known.isEmpty())
            out += known;
        else {
            out += s.mid(i, semi - i + 1);
        }
        i = semi;
    }
    return out;
}

// <?xml-stylesheet … href="…" …?>: the pseudo-attribute's value, within its quotes.
QList<Part> xmlStylesheetParts(const QString& s) {
    for (qsizetype i = s.indexOf(u"href"_s); i >= 0; i = s.indexOf(u"href"_s, i + 4)) {
        if (i == 0 || !isBlank(s.at(i - 1))) continue;
        qsizetype k = i + 4;
        while (k < s.size() && isBlank(s.at(k))) ++k;
        if (k >= s.size() || s.at(k) != u'=') continue;
        ++k;
        while (k < s.size() && isBlank(s.at(k))) ++k;
        if (k >= s.size() || (s.at(k) != u'"' && s.at(k) != u'\'')) continue;
        const QChar quote = s.at(k);
        const qsizetype end = s.indexOf(quote, k + 1);
        if (end < 0) return {};
        return {{k + 1, end - k - 1, xmlDecoded(s.mid(k + 1, end - k - 1)), {}, quote}};
    }
    return {};
}

QList<Part> partsOf(const Holder& h) {
    switch (h.kind) {
        case Kind::Url:
            return {{0, h.text.size(), h.text, {}, {}}};
        case Kind::UrlList:
            return listParts(h.text);
        case Kind::Srcset:
            return srcsetParts(h.text);
        case Kind::Refresh:
            return refreshParts(h.text);
        case Kind::XmlStylesheet:
            return xmlStylesheetParts(h.text);
        case Kind::Style:
        case Kind::StyleText:
            break;
        case Kind::Document:
        case Kind::Srcdoc:
            return {};
    }
    QList<Part> parts;
    for (const cssurls::Url& u : cssurls::urls(h.text)) parts.append({u.start, u.length, u.url, u, {}});
    return parts;
}

// A URL as it may stand where a blank (srcset) or a quote (refresh) would end it.
QString percentEncoded(const QString& url, QChar also) {
    QString out;
    for (const QChar c : url)
        out += (c.unicode() <= 0x20 || c == also)
                   ? u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper()
                   : QString(c);
    return out;
}

QString writtenPart(Kind kind, const Part& p, const QString& url) {
    switch (kind) {
        case Kind::Url:
            return url;
        case Kind::UrlList:
            return percentEncoded(url, u';');
        case Kind::Srcset:
            return percentEncoded(url, QChar());
        case Kind::Refresh:
            return p.quote.isNull() ? url : percentEncoded(url, p.quote);
        case Kind::XmlStylesheet:
            return text::htmlEscaped(url);  // XML knows these entities too
        default:
            return cssurls::written(p.css, url);
    }
}

}  // namespace

bool isConditional(const QString& comment) {
    const QString t = comment.trimmed();
    if (!t.startsWith(u"[if"_s, Qt::CaseInsensitive)) return false;
    if (t.size() == 3) return true;
    // "[if mso]", "[if !mso]", also "[if!mso]" and "[if(mso)]": anything but a longer word.
    const QChar c = t.at(3);
    return !(c.isLetterOrNumber() || c == u'_' || c == u'-');
}

Reading read(const QString& html, gumbobound::Budget& budget, int depth) {
    if (depth > budget.bound().depth)
        throw TooComplex(u"HTMLが複雑すぎるため読み取れません（文書の中の文書が %1 段を超えています）"_s.arg(budget.bound().depth));
    Reading r = Parse(html, budget, depth).read();
    std::sort(r.regions.begin(), r.regions.end(), [](const Region& a, const Region& b) { return a.start < b.start; });
    // Places the parser gave twice (an element it made again) are one; places that overlap are none.
    std::vector<Region> kept;
    for (const Region& g : r.regions) {
        if (!kept.empty() && kept.back().start == g.start && kept.back().end == g.end) continue;
        if (!kept.empty() && g.start < kept.back().end) {
            kept.back().end = std::max(kept.back().end, g.end);
            kept.back().context = Context::Holder;
            kept.back().holder = -1;  // read whole
            continue;
        }
        kept.push_back(g);
    }
    r.regions = std::move(kept);
    return r;
}

QString decodedValue(const QString& written, gumbobound::Budget& budget) {
    const gumbobound::Tree tree(u"<b v="_s.toUtf8() + written.toUtf8() + ">", budget);
    std::vector<const GumboNode*> stack{tree.output()->document};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT  ? &node->v.document.children
                                      : node->type == GUMBO_NODE_ELEMENT ? &node->v.element.children
                                                                         : nullptr;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_B)
            if (const GumboAttribute* v = attributeNamed(node->v.element, "v")) return QString::fromUtf8(v->value);
        if (children)
            for (unsigned k = 0; k < children->length; ++k) stack.push_back(static_cast<const GumboNode*>(children->data[k]));
    }
    return {};
}

void readInner(Holder& h, gumbobound::Budget& budget, int depth) {
    h.inner = read(h.text, budget, depth).holders;
}

QStringList urlsOf(const Holder& h) {
    QStringList urls;
    if (h.kind == Kind::Document || h.kind == Kind::Srcdoc) {
        for (const Holder& inner : h.inner) urls << urlsOf(inner);
        return urls;
    }
    for (const Part& p : partsOf(h))
        if (QString url = browserUrl(p.url); !url.isEmpty()) urls << url;
    return urls;
}

std::optional<HolderEdit> rewriteHolder(const Holder& h, const Replace& replace) {
    HolderEdit edit;
    QString text = h.text;
    if (h.kind == Kind::Document || h.kind == Kind::Srcdoc) {
        Rewritten inner = rewriteText(h.text, h.inner, [&](const QString& url) -> std::optional<QString> {
            std::optional<QString> other = replace(url);
            if (other) edit.replaced << url;
            return other;
        });
        if (edit.replaced.isEmpty()) return std::nullopt;
        edit.unplaced = inner.unplaced;
        text = inner.html;
    } else {
        // Asked from the last URL to the first, as callers have always been asked; written in one pass.
        const QList<Part> parts = partsOf(h);
        std::vector<std::pair<QString, std::optional<QString>>> answers(static_cast<size_t>(parts.size()));
        for (qsizetype k = parts.size(); k-- > 0;) {
            QString url = browserUrl(parts[k].url);
            if (url.isEmpty()) continue;
            std::optional<QString> other = replace(url);
            answers[size_t(k)] = {std::move(url), std::move(other)};
        }
        QString written;
        qsizetype at = 0;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const auto& [url, other] = answers[size_t(k)];
            if (!other) continue;
            const Part& p = parts[k];
            edit.replaced << url;
            written += QStringView(text).sliced(at, p.start - at);
            written += writtenPart(h.kind, p, *other);
            at = p.start + p.length;
        }
        if (edit.replaced.isEmpty()) return std::nullopt;
        text = written + QStringView(text).sliced(at);
    }
    edit.written = isAttribute(h.kind) ? u'"' + text::htmlEscaped(text) + u'"' : text;
    return edit;
}

Rewritten rewriteText(const QString& html, const std::vector<Holder>& holders, const Replace& replace) {
    struct Edit {
        qsizetype start;
        qsizetype length;
        QString text;
        QStringList urls;
    };
    QList<Edit> edits;
    Rewritten out{html, {}};
    for (const Holder& h : holders) {
        std::optional<HolderEdit> e = rewriteHolder(h, replace);
        if (!e) continue;
        out.unplaced << e->unplaced;
        if (h.start < 0) {
            out.unplaced << e->replaced;
            continue;
        }
        edits.append({h.start, h.length, e->written, e->replaced});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    qsizetype limit = html.size();
    const Edit* last = nullptr;
    std::vector<const Edit*> made;  // from the end of the page
    for (const Edit& e : edits) {
        // An element the parser made again (a <b> or <font> left open across a paragraph) has the same
        // attribute, at the same place: written once.
        if (last && last->start == e.start && last->length == e.length) continue;
        last = &e;
        if (e.start + e.length > limit) {  // two places the parser gave overlap: neither is trusted
            out.unplaced << e.urls;
            continue;
        }
        made.push_back(&e);
        limit = e.start;
    }
    if (made.empty()) return out;
    out.html.clear();
    qsizetype at = 0;
    for (auto e = made.crbegin(); e != made.crend(); ++e) {
        out.html += QStringView(html).sliced(at, (*e)->start - at);
        out.html += (*e)->text;
        at = (*e)->start + (*e)->length;
    }
    out.html += QStringView(html).sliced(at);
    return out;
}

}  // namespace htmlurls::detail
