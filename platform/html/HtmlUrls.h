#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace gumbobound {
class CallOff;
}

// The URLs an HTML document makes a browser load, read by an HTML5 parser as a browser reads the page: every
// character reference decoded (&#47; &sol; &#x2F;, quoted or not), the candidates of srcset and the url()s of
// styles (platform/html/CssUrls.h), and what a mail program reads as HTML besides (conditional comments,
// <noembed>, <noframes>, <iframe srcdoc>).
namespace htmlurls {

// How much a page may cost to read. Deep nesting (thousands of unclosed elements) makes the parser's time
// grow with the square of the page's size.
struct Bound {
    int cpuMs = 1500;  // the parser's processor time for the page and the documents it holds, wherever it goes
    int depth = 8;     // documents inside documents (a conditional comment in <noembed>…)
    // When set, the page is read on a thread of its own and this is called about every 20 ms until it is
    // read: the caller's window stays live however long the read takes.
    std::function<void()> whileWaiting;
    // Asked after each whileWaiting: true calls the reading off at once (Stopped).
    std::function<bool()> stopped;
};

// A page beyond its Bound: not read. what() is the reason, in UTF-8, for the user.
class TooComplex : public std::runtime_error {
public:
    explicit TooComplex(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    const QString& why() const { return why_; }

private:
    QString why_;
};

// A reading called off by Bound::stopped.
class Stopped : public std::runtime_error {
public:
    Stopped() : std::runtime_error("the reading was called off") {}
};

struct Reference {
    // As a browser takes it: references and CSS escapes decoded, the blanks and control characters around it
    // and every tab and line break in it removed (as the URL parser does).
    QString url;
    // Where it is written in the document: the attribute value, its quotes included, the style element's
    // text or the comment holding it; start -1 where the parser gives no place that can be rewritten.
    qsizetype start = 0;
    qsizetype length = 0;
};

using Replace = std::function<std::optional<QString>(const QString& url)>;

struct Rewritten {
    QString html;
    QStringList unplaced;  // URLs to replace where the document cannot be rewritten in place: left as written
};

// Read are src, srcset, background, poster, lowsrc and dynsrc of any element, data of <object>, href of
// <link>, <base> and of SVG elements but links, imagesrcset of <link>, style attributes and <style> elements
// (IE's AlphaImageLoader filter among them), the url()s of the SVG presentation attributes (fill, stroke,
// filter, mask, clip-path, marker-*, cursor), the URL of a <meta http-equiv=refresh>, the href of
// <?xml-stylesheet?>; and as documents of their own, read the same way: conditional comments
// (<!--[if mso]>…<![endif]-->, <!--[if!mso]>), the text of <noembed> and <noframes>, the srcdoc of <iframe>
// and what a <select> holds (which the parser drops but for options and their text). Other comments and text
// are not read; a tag the document's end cuts off (which a browser drops, but whose text is still there) is
// read as if closed. Throws TooComplex, or Stopped.
QList<Reference> references(const QString& html, const Bound& bound = {});

// The document with each URL for which replace gives another written in its place (an attribute value
// written anew in double quotes, a style's url() token as url("…")); every other character stays as it was.
// Read and rewritten on a thread of its own when the bound has whileWaiting (replace is then called there).
// Throws TooComplex, or Stopped.
Rewritten rewrite(const QString& html, const Replace& replace, const Bound& bound = {});

// A change of a page's text: the characters [start, start + length) become text.
struct Change {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
};

namespace detail {
struct Reading;
}

// A page read once, for many copies of it that differ only in known places (one per address of a mail
// run): where a change cannot alter the page's markup, the copy is rewritten from what was read, reading
// again only the values the changes fall in.
class Page {
public:
    // Throws TooComplex.
    explicit Page(const QString& html, const Bound& bound = {});
    ~Page();
    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;

    const QString& html() const { return html_; }
    QList<Reference> references() const;
    Rewritten rewrite(const Replace& replace) const;
    // The page with the changes made (in order, none overlapping), rewritten as rewrite() would rewrite it;
    // nothing when a change may alter the markup (text holding "<" or ">", a quote inside a value of its
    // kind, a change in a tag outside a quoted value, in an unquoted value, a <meta>, an <input>'s type, a
    // comment's end, what a <select> holds, text before a <frameset> that may turn blank) or what the parser
    // makes of a text (a NUL, a reference in an SVG <style>): that copy is then to be read whole. Throws
    // TooComplex (a document a change falls in, read again within the page's bound). With whileWaiting, the
    // copy is made on a thread of its own while that is called every 20 ms; stopped, asked after it, calls it
    // off at once (Stopped).
    std::optional<Rewritten> rewriteChanged(const QList<Change>& changes, const Replace& replace,
                                            const std::function<void()>& whileWaiting = {},
                                            const std::function<bool()>& stopped = {}) const;

private:
    std::optional<Rewritten> changedCopy(const QList<Change>& changes, const Replace& replace,
                                         gumbobound::CallOff* callOff) const;

    QString html_;
    Bound bound_;
    QList<Reference> references_;  // what the page loads, found as it was read
    std::unique_ptr<detail::Reading> reading_;
    qsizetype lastFrameset_ = -1;  // where the page's last <frameset> is written: text before it decides it
};

}  // namespace htmlurls
