#pragma once

#include <QList>
#include <QString>

// The URLs a style sheet (a <style> element's text, a style attribute's decoded value) makes a browser load,
// read as CSS reads them: url(…) quoted or not, also when "url" itself is written with escapes, the strings
// of image-set() and image(), and @import's string, every CSS escape (\2f, \/) decoded; comments skipped.
// Besides, the src of IE's AlphaImageLoader filter as written, wherever it is (a -ms-filter string included).
namespace cssurls {

struct Url {
    qsizetype start =
        0;  // the token holding it in the style text: all of url(…), or the string with its quotes
    qsizetype length = 0;
    QString url;          // decoded
    bool string = false;  // the place is a string (image-set, @import), not a url(…) token
    bool filter = false;  // the place is an AlphaImageLoader's src value, with its quotes when it has them
    QChar quote = {};     // a filter's: the quote its value stands in, if any
};

QList<Url> urls(const QString& css);

// The CSS to write over place for another url: a url(…) token or a string as the place was, quoted, with what
// would end the string, the style element ("<") or the token escaped; a filter's value in the quotes it had,
// with what would end it percent-encoded. Safe in any style text.
QString written(const Url& place, const QString& url);

}  // namespace cssurls
