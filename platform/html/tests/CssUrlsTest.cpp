#include "platform/html/CssUrls.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Every way CSS lets a style name a URL, and what only looks like one.
TEST(CssUrlsTest, FindsEveryUrlAsCssReadsIt) {
    const struct {
        QString css;
        QStringList urls;
    } cases[] = {
        {u"background:url(/a.png)"_s, {u"/a.png"_s}},
        {u"background:url( \"/a b.png\" )"_s, {u"/a b.png"_s}},
        {u"background:URL('/a.png')"_s, {u"/a.png"_s}},
        {u"background:url(\\2f home\\2F u\\/a.png)"_s, {u"/home/u/a.png"_s}},
        {u"background:url(\"\\2f a.png\")"_s, {u"/a.png"_s}},
        {u"background:\\75 rl(/a.png)"_s, {u"/a.png"_s}},
        {u"background:u\\72l(/a.png)"_s, {u"/a.png"_s}},
        {u"background:url(\\1F600 .png)"_s, {u"\U0001F600.png"_s}},
        {u"background:url(\\0)"_s, {u"\uFFFD"_s}},
        {u"background:image-set(\"/a.png\" 1x, url(/b.png) 2x)"_s, {u"/a.png"_s, u"/b.png"_s}},
        {u"background:-webkit-image-set('/a.png' 1x)"_s, {u"/a.png"_s}},
        {u"@import \"/s.css\"; @import url(/t.css);"_s, {u"/s.css"_s, u"/t.css"_s}},
        {u"@font-face{src:url(/f.woff) format(\"woff\")}"_s, {u"/f.woff"_s}},
        {u"p{background:url(/a.png)}div{background:url(/b.png)}"_s, {u"/a.png"_s, u"/b.png"_s}},
        // a bad url loads nothing, but its text is there: as far as it reads
        {u"background:url(/a b.png)"_s, {u"/a"_s}},
        {u"background:url(/a.png"_s, {u"/a.png"_s}},
        {u"background:url(\"/a.png"_s, {u"/a.png"_s}},
        // IE's picture filter, its src as written
        {u"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/a.png', sizingMethod='scale')"_s, {u"/a.png"_s}},
        {u"-ms-filter:\"progid:DXImageTransform.Microsoft.alphaImageLoader(sizingMethod='image',SRC = '/a.png')\""_s,
         {u"/a.png"_s}},
        {u"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=/a.png);color:red"_s, {u"/a.png"_s}},
        {u"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=\"C:\\img\\a.png\")"_s, {u"C:\\img\\a.png"_s}},
        {u"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=url(/a.png))"_s, {u"/a.png"_s}},
        {u"background:url(/b.png);filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/a.png')"_s,
         {u"/b.png"_s, u"/a.png"_s}},
        // no URL
        {u"filter:progid:DXImageTransform.Microsoft.Alpha(opacity=50);filter:alpha(src='/a.png')"_s, {}},
        {u"/* url(/hidden.png) */ color:red"_s, {}},
        {u"content:\"url(/text.png)\"; font-family:\"/a.png\""_s, {}},
        {u"background:nourl(/a.png)"_s, {}},
        {u"background:url\\28/a.png)"_s, {}},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const cssurls::Url& u : cssurls::urls(c.css)) got << u.url;
        EXPECT_EQ(got, c.urls) << c.css.toStdString();
    }
}

// The place given is the whole token, so that writing another URL there leaves valid CSS.
TEST(CssUrlsTest, PlacesCoverTheWholeToken) {
    const QString css =
        u"a{background:url( /a.png ) no-repeat} b{background:image-set('/b.png' 1x)} "
        u"c{background:URL( \"/c.png\" )}"_s;
    const QList<cssurls::Url> found = cssurls::urls(css);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(css.mid(found[0].start, found[0].length), u"url( /a.png )"_s);
    EXPECT_EQ(css.mid(found[1].start, found[1].length), u"'/b.png'"_s);
    EXPECT_TRUE(found[1].string);
    EXPECT_EQ(css.mid(found[2].start, found[2].length), u"URL( \"/c.png\" )"_s);
    EXPECT_FALSE(found[2].string);
}

// What is written over a place reads back as the new URL, in a place of the same kind, and ends where it
// should; a filter's value keeps it percent-encoded where it holds what would end the value, the filter or a
// string around it.
TEST(CssUrlsTest, WrittenUrlsReadBack) {
    const QString css =
        u"a{background:url(/a.png)} b{background:image-set('/b.png' 1x)} "
        u"c{filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/c.png',sizingMethod='scale')} "
        u"d{-ms-filter:\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src=/d.png)\"}"_s;
    const QList<cssurls::Url> places = cssurls::urls(css);
    ASSERT_EQ(places.size(), 4);
    const struct {
        QString url;
        QString inFilter;
    } cases[] = {
        {u"cid:1@example.jp"_s, u"cid:1@example.jp"_s},
        {u"a\"b\\c"_s, u"a%22b%5Cc"_s},
        {u"</style><script>"_s, u"%3C/style>%3Cscript>"_s},
        {u"a\nb) x,y'"_s, u"a%0Ab%29%20x%2Cy%27"_s},
    };
    for (const auto& c : cases) {
        for (qsizetype k = 0; k < places.size(); ++k) {
            const cssurls::Url& place = places.at(k);
            const QString token = cssurls::written(place, c.url);
            EXPECT_FALSE(token.contains(u'<')) << token.toStdString();
            const QString changed = QString(css).replace(place.start, place.length, token);
            QStringList expected;
            for (const cssurls::Url& p : places) expected << p.url;
            expected[k] = place.filter ? c.inFilter : c.url;
            QStringList back;
            for (const cssurls::Url& u : cssurls::urls(changed)) back << u.url;
            EXPECT_EQ(back, expected) << changed.toStdString();
        }
    }
}
