#pragma once

#include "platform/html/HtmlUrls.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace gumbobound {
class Budget;
}

// What a page holds URLs in, as the parser reads it (used by HtmlUrls.cpp).
namespace htmlurls::detail {

enum class Kind {
    Url,            // an attribute value that is one URL
    UrlList,        // URLs separated by ";" (what SVG's <animate values> gives an href in turn)
    Srcset,         // candidates
    Style,          // an attribute value read as CSS (style, SVG presentation attributes)
    Refresh,        // <meta http-equiv=refresh content>
    StyleText,      // a <style> element's text
    XmlStylesheet,  // <?xml-stylesheet href?>, as the parser keeps it: a comment's text
    Document,       // text read as HTML: a conditional comment, <noembed>, <noframes>
    Srcdoc,         // an attribute value read as HTML
};

// Written anew as an attribute value when rewritten; the other kinds are raw text rewritten in place.
inline bool isAttribute(Kind k) {
    return k == Kind::Url || k == Kind::UrlList || k == Kind::Srcset || k == Kind::Style || k == Kind::Refresh || k == Kind::Srcdoc;
}

struct Holder {
    Kind kind = Kind::Url;
    qsizetype start = -1;  // in the page (UTF-16 units), as written; -1 when it cannot be placed
    qsizetype length = 0;
    QString text;              // an attribute's decoded value, or the raw text as written
    QChar quote;               // an attribute value's quote as written; none when unquoted
    bool comment = false;      // held in a comment (a conditional one, <?xml-stylesheet?>): "-->" ends it
    bool decoded = false;      // raw text whose character references the parser decodes (an SVG <style>)
    std::vector<Holder> inner; // a Document's or Srcdoc's own holders, placed in text
};

// Where a change to the page may fall without changing its markup.
enum class Context { Text, Value, Comment, Holder };

struct Region {
    qsizetype start = 0;  // [start, end) in the page
    qsizetype end = 0;
    Context context = Context::Text;
    QChar quote;          // Value and attribute holders: the quote a change must not hold
    qsizetype holder = -1; // Holder: the index in Reading::holders
};

struct Reading {
    std::vector<Holder> holders;  // in document order
    std::vector<bool> named;      // whether each holder names any URL (a page's many plain styles do not)
    std::vector<Region> regions;  // sorted by start, none overlapping
};

// A comment a mail program reads as HTML: Outlook's <!--[if mso]>…<![endif]-->.
bool isConditional(const QString& comment);

// Reads a page (depth: how deep in documents it is). Throws TooComplex.
Reading read(const QString& html, gumbobound::Budget& budget, int depth = 0);
// The same for a Document or Srcdoc holder's text: its inner holders.
void readInner(Holder& h, gumbobound::Budget& budget, int depth);

// An attribute value as written (quoted) as the parser decodes it.
QString decodedValue(const QString& written, gumbobound::Budget& budget);

// The URLs a holder names, as a browser takes each.
QStringList urlsOf(const Holder& h);

struct HolderEdit {
    QString written;  // what to write over the holder's place
    QStringList replaced;
    QStringList unplaced;  // inside it, where nothing could be rewritten
};
// The holder with the URLs replace gives another for rewritten; nothing when none is.
std::optional<HolderEdit> rewriteHolder(const Holder& h, const Replace& replace);

// The page's text with the holders' URLs rewritten where each is written.
Rewritten rewriteText(const QString& html, const std::vector<Holder>& holders, const Replace& replace);

}  // namespace htmlurls::detail
