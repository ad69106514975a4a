#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The URLs an HTML document makes a browser load, read by an HTML5 parser as a browser reads the page: every
// character reference decoded (&#47; &sol; &#x2F;, quoted or not), the candidates of srcset and the url()s of
// styles (platform/html/CssUrls.h).
namespace htmlurls {

struct Reference {
    // As a browser takes it: references and CSS escapes decoded, the blanks and control characters around it
    // and every tab and line break in it removed (as the URL parser does).
    QString url;
    // Where it is written in the document: the attribute value, its quotes included, or the style element's
    // text; start -1 where the parser gives no place that can be rewritten.
    qsizetype start = 0;
    qsizetype length = 0;
};

// Read are src, srcset, background, poster, lowsrc and dynsrc of any element, data of <object>, href of
// <link>, <base> and of SVG elements but links, style attributes and <style> elements. Comments and text are
// not; a tag the document's end cuts off (which a browser drops, but whose text is still there) is read as if
// closed.
QList<Reference> references(const QString& html);

struct Rewritten {
    QString html;
    QStringList unplaced;  // URLs to replace where the document cannot be rewritten in place: left as written
};

// The document with each URL for which replace gives another written in its place (an attribute value
// written anew in double quotes, a style's url() token as url("…")); every other character stays as it was.
Rewritten rewrite(const QString& html,
                  const std::function<std::optional<QString>(const QString& url)>& replace);

}  // namespace htmlurls
