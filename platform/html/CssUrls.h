#pragma once

#include <QList>
#include <QString>

// The URLs a style sheet (a <style> element's text, a style attribute's decoded value) makes a browser load,
// read as CSS reads them: url(…) quoted or not, also when "url" itself is written with escapes, the strings
// of image-set() and image(), and @import's string, every CSS escape (\2f, \/) decoded; comments skipped.
namespace cssurls {

struct Url {
    qsizetype start =
        0;  // the token holding it in the style text: all of url(…), or the string with its quotes
    qsizetype length = 0;
    QString url;          // decoded
    bool string = false;  // the place is a string (image-set, @import), not a url(…) token
};

QList<Url> urls(const QString& css);

// The CSS to write over place for another url: a url(…) token or a string as the place was, quoted, with what
// would end the string, the style element ("<") or the token escaped. Safe in any style text.
QString written(const Url& place, const QString& url);

}  // namespace cssurls
