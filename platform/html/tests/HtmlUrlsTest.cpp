#include "platform/html/HtmlUrls.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList urlsOf(const QString& html) {
    QStringList urls;
    for (const htmlurls::Reference& r : htmlurls::references(html)) urls << r.url;
    return urls;
}

// Every URL a test names becomes "new:" and itself.
htmlurls::Rewritten renamed(const QString& html, const QString& only = {}) {
    return htmlurls::rewrite(html, [&](const QString& url) -> std::optional<QString> {
        if (!only.isEmpty() && url != only) return std::nullopt;
        return u"new:"_s + url;
    });
}

}  // namespace

// A path however the HTML spells it is the URL a browser loads.
TEST(HtmlUrlsTest, ReadsUrlsAsABrowserDoes) {
    const struct {
        QString html;
        QStringList urls;
    } cases[] = {
        {u"<img src=\"/a.png\">"_s, {u"/a.png"_s}},
        {u"<img src=\"&#47;a.png\">"_s, {u"/a.png"_s}},
        {u"<img src='&#x2F;a.png'>"_s, {u"/a.png"_s}},
        {u"<img src=&sol;a.png>"_s, {u"/a.png"_s}},
        {u"<img src=&#47a.png>"_s, {u"/a.png"_s}},
        {u"<IMG SRC=\"&#102;ile:&sol;&sol;&sol;a.png\">"_s, {u"file:///a.png"_s}},
        {u"<img src=\" /a.png\n\">"_s, {u"/a.png"_s}},
        {u"<img src=\"/a&#10;b.png\">"_s, {u"/ab.png"_s}},
        {u"<img srcset=\"/a.png 1x, /b.png 2x,/c.png,, /d.png (x,y) 3w\">"_s,
         {u"/a.png"_s, u"/b.png"_s, u"/c.png"_s, u"/d.png"_s}},
        {u"<picture><source srcset=\"&sol;a.png\"><img src=x.png></picture>"_s, {u"/a.png"_s, u"x.png"_s}},
        {u"<p style=\"background-image:url(/a.png)\">"_s, {u"/a.png"_s}},
        {u"<p style=\"background:url(&quot;&#47;a.png&quot;)\">"_s, {u"/a.png"_s}},
        {u"<p style='background:url(\\2f a.png)'>"_s, {u"/a.png"_s}},
        {u"<style>p{background:url(/a.png)}</style><style>@import '/b.css';</style>"_s,
         {u"/a.png"_s, u"/b.css"_s}},
        {u"<table background=/t.png><tr><td background=\"/d.png\">x</table>"_s, {u"/t.png"_s, u"/d.png"_s}},
        {u"<video poster=/p.png><source src=/v.mp4></video><object data=/o.svg></object>"_s,
         {u"/p.png"_s, u"/v.mp4"_s, u"/o.svg"_s}},
        {u"<link rel=stylesheet href=/s.css><base href=\"file:///home/u/\">"_s,
         {u"/s.css"_s, u"file:///home/u/"_s}},
        {u"<svg><image xlink:href=\"/s.png\"/><a href=\"/link\"></a></svg>"_s, {u"/s.png"_s}},
        {u"<noscript><img src=/n.png></noscript><template><img src=/t.png></template>"_s,
         {u"/n.png"_s, u"/t.png"_s}},
        {u"<p>text</p><img src=\"/cut.png"_s, {u"/cut.png"_s}},
        {u"<p>text</p><img src=/cut.png"_s, {u"/cut.png"_s}},
        // what a browser does not load
        {u"<a href=\"/page.html\">/home/u/a.png</a><p title=\"/t.png\">"_s, {}},
        {u"<!-- <img src=\"/hidden.png\"> -->"_s, {}},
        {u"<p>style=\"background:url(/text.png)\"</p><textarea><img src=/ta.png></textarea>"_s, {}},
        {u"<img alt=\"src=/no.png\" src=\"\">"_s, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(urlsOf(c.html), c.urls) << c.html.toStdString();
}

// A rewrite changes the value it rewrites and nothing else, however it was written; the result reads back as
// the new URLs.
TEST(HtmlUrlsTest, RewritesInPlace) {
    const struct {
        QString html;
        QString rewritten;
    } cases[] = {
        {u"<p>画像</p><img alt=x src=\"/a.png\" width=3>"_s,
         u"<p>画像</p><img alt=x src=\"new:/a.png\" width=3>"_s},
        {u"<img src=&sol;a.png>"_s, u"<img src=\"new:/a.png\">"_s},
        {u"<img src = &#47;a.png alt='&amp;'>"_s, u"<img src = \"new:/a.png\" alt='&amp;'>"_s},
        {u"<img src='&#x2F;a&amp;b.png'>"_s, u"<img src=\"new:/a&amp;b.png\">"_s},
        {u"<img srcset=\"/a.png 1x, /b.png 2x\">"_s, u"<img srcset=\"new:/a.png 1x, new:/b.png 2x\">"_s},
        {u"<p style=\"color:red;background:url(&quot;/a.png&quot;)\">"_s,
         u"<p style=\"color:red;background:url(&quot;new:/a.png&quot;)\">"_s},
        {u"<font style=\"background:url(/a.png)\"><p>x</font>y</p>"_s,
         u"<font style=\"background:url(&quot;new:/a.png&quot;)\"><p>x</font>y</p>"_s},
        {u"<style>\r\n p{background:url(\\2f a.png)} </style><p>𠮷</p>"_s,
         u"<style>\r\n p{background:url(\"new:/a.png\")} </style><p>𠮷</p>"_s},
    };
    for (const auto& c : cases) {
        const htmlurls::Rewritten r = renamed(c.html);
        EXPECT_EQ(r.html, c.rewritten) << c.html.toStdString();
        EXPECT_TRUE(r.unplaced.isEmpty()) << c.html.toStdString();
        for (const QString& url : urlsOf(r.html))
            EXPECT_TRUE(url.startsWith(u"new:"_s)) << r.html.toStdString();
    }

    // Only what the caller replaces.
    const QString two = u"<img src=/a.png><img src=/b.png>"_s;
    EXPECT_EQ(renamed(two, u"/b.png"_s).html, u"<img src=/a.png><img src=\"new:/b.png\">"_s);
    EXPECT_EQ(renamed(two, u"/none"_s).html, two);
}

// What cannot be rewritten where it is written is reported and left: the caller must not send it.
TEST(HtmlUrlsTest, ReportsWhatCannotBeRewrittenInPlace) {
    const QString cut = u"<img src=\"/ok.png\"><img src=\"/cut.png"_s;
    const htmlurls::Rewritten r = renamed(cut);
    EXPECT_EQ(r.unplaced, QStringList{u"/cut.png"_s});
    EXPECT_EQ(r.html, u"<img src=\"new:/ok.png\"><img src=\"/cut.png"_s);
}
