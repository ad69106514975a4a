#include "platform/html/HtmlUrls.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each change of a copy made (in order, none overlapping).
QString changed(QString page, const QList<htmlurls::Change>& changes) {
    for (auto c = changes.crbegin(); c != changes.crend(); ++c) page.replace(c->start, c->length, c->text);
    return page;
}

std::optional<QString> renameLocal(const QString& url) {
    if (url.startsWith(u'/')) return u"new:"_s + url;
    return std::nullopt;
}

// A changed copy of a page as read: rewritten from the reading when fromReading, and then the same as the
// copy read whole.
void expectCopy(const htmlurls::Page& read, const QList<htmlurls::Change>& changes, bool fromReading) {
    const QString copy = changed(read.html(), changes);
    const std::optional<htmlurls::Rewritten> fast = read.rewriteChanged(changes, renameLocal);
    ASSERT_EQ(fast.has_value(), fromReading) << copy.toStdString();
    if (!fast) return;
    const htmlurls::Rewritten whole = htmlurls::rewrite(copy, renameLocal);
    EXPECT_EQ(fast->html, whole.html) << copy.toStdString();
    EXPECT_EQ(fast->unplaced, whole.unplaced) << copy.toStdString();
}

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
        // what a mail program reads as HTML besides: Outlook's conditional comments (VML and all)
        {u"<table><tr><td background=\"/bg.png\"><!--[if gte mso 9]><v:rect style=\"width:600px\"><v:fill type=tile "
         u"src=\"/bg.png\"/></v:rect><v:image src='&#47;v.png'/><img src=/o.png><![endif]--></td></tr></table>"_s,
         {u"/bg.png"_s, u"/bg.png"_s, u"/v.png"_s, u"/o.png"_s}},
        {u"<!--[if mso]><style>p{background:url(/m.png)}</style><![endif]-->"_s, {u"/m.png"_s}},
        // SVG's presentation attributes
        {u"<svg><rect fill=\"url(/f.png)\" stroke='url(&quot;/s.png&quot;)' filter=url(/x.svg#f) "
         u"mask=\"url(/m.svg)\" clip-path=\"url(/c.svg)\" marker-start=\"url(/ms.svg)\" "
         u"marker-end=\"url(/me.svg)\" marker-mid=\"url(/mm.svg)\"/></svg>"_s,
         {u"/f.png"_s, u"/s.png"_s, u"/x.svg#f"_s, u"/m.svg"_s, u"/c.svg"_s, u"/ms.svg"_s, u"/me.svg"_s, u"/mm.svg"_s}},
        {u"<meta http-equiv=\"Refresh\" content=\"0; URL='file:///home/u/r.png'\">"_s, {u"file:///home/u/r.png"_s}},
        {u"<meta http-equiv=refresh content=\"5;url=/r.html\"><meta name=x content=\"0;url=/no.png\">"_s,
         {u"/r.html"_s}},
        {u"<noembed><img src=\"/ne.png\"></noembed><noframes><p style=\"background:url(/nf.png)\"></noframes>"_s,
         {u"/ne.png"_s, u"/nf.png"_s}},
        {u"<iframe srcdoc=\"<img src=&quot;/sd.png&quot;><iframe srcdoc='&lt;img src=/in.png&gt;'></iframe>\"></iframe>"_s,
         {u"/sd.png"_s, u"/in.png"_s}},
        {u"<?xml-stylesheet type=\"text/css\" href=\"&#47;x.css\"?><p>x</p>"_s, {u"/x.css"_s}},
        {u"<p>text</p><img src=/cut.png"_s, {u"/cut.png"_s}},
        // an SVG cursor, a preloaded picture's candidates, IE's picture filter (as written, also in -ms-filter's
        // string), a picture in an option (which the parser drops and browsers now show), a conditional comment
        // without its blank
        {u"<svg><rect cursor=\"url(/cur.svg) 2 2, auto\"/></svg><p style=\"cursor:url(/p.cur),auto\">"_s,
         {u"/cur.svg"_s, u"/p.cur"_s}},
        {u"<link rel=preload as=image imagesrcset=\"/p1.png 1x, &#47;p2.png 2x\" href=/p.png><img imagesrcset=/no.png>"_s,
         {u"/p1.png"_s, u"/p2.png"_s, u"/p.png"_s}},
        {u"<p style=\"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/f.png', sizingMethod='scale')\">"
         u"<style>i{-ms-filter:\"progid:DXImageTransform.Microsoft.alphaimageloader(sizingMethod=crop,src=/g.png)\"}"
         u"b{filter:progid:DXImageTransform.Microsoft.AlphaImageLoader( src = \"C:\\p\\h.png\" )}</style>"_s,
         {u"/f.png"_s, u"/g.png"_s, u"C:\\p\\h.png"_s}},
        {u"<select name=s><option style=\"background:url(/os.png)\">a<img src=/o.png></option><optgroup><option>"
         u"<span><img src=&#47;p.png></span></select><img src=/after.png>"_s,
         {u"/os.png"_s, u"/o.png"_s, u"/p.png"_s, u"/after.png"_s}},
        {u"<table><tr><td><select><option><img src=/t.png><td><img src=/u.png></table>"
         u"<p><select><option>x<img src=/v.png><input src=/w.png>"_s,
         {u"/t.png"_s, u"/u.png"_s, u"/v.png"_s, u"/w.png"_s}},
        {u"<!--[if!mso]><img src=/c.png><![endif]--><!--[if(gte mso 9)]><v:image src=/d.png /><![endif]-->"_s,
         {u"/c.png"_s, u"/d.png"_s}},
        // what SVG's animations give an href in turn
        {u"<svg><image href=\"https://example.jp/a.png\"><set attributeName=\"href\" to=\"/s.png\"/></image></svg>"_s,
         {u"https://example.jp/a.png"_s, u"/s.png"_s}},
        {u"<svg><image xlink:href=a.png><animate attributeName=\" xlink:href \" values=\" /v1.png; &#47;v2.png ;;\" "
         u"from=\"/f.png\" by=/b.png dur=2s /></image></svg>"_s,
         {u"a.png"_s, u"/v1.png"_s, u"/v2.png"_s, u"/f.png"_s, u"/b.png"_s}},
        {u"<svg><use><SET attributeName=href to=&sol;u.svg /></use></svg>"_s, {u"/u.svg"_s}},
        // and what they give what SVG draws with
        {u"<svg><rect><animate attributeName=\"fill\" values=\"url(/p1.svg#g); red; url(&#47;p2.svg#g)\"/>"
         u"<set attributeName=cursor to=\"url(/c.cur), auto\"/></rect></svg>"_s,
         {u"/p1.svg#g"_s, u"/p2.svg#g"_s, u"/c.cur"_s}},
        // what a browser does not load
        {u"<a href=\"/page.html\">/home/u/a.png</a><p title=\"/t.png\">"_s, {}},
        {u"<svg><image><set attributeName=\"width\" to=\"/no.png\"/><animate attributeName=\"hreflang\" "
         u"values=\"/no.png\"/></image></svg><set attributeName=href to=/html.png>"_s,
         {}},
        {u"<!-- <img src=\"/hidden.png\"> --><!--if mso]><img src=/no.png><![endif]--><!--[iffy]><img src=/n.png>-->"_s, {}},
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
        {u"<table><td background=/a.png><!--[if mso]>\r\n<v:fill src=\"/a.png\" /><img src=&#47;b.png><![endif]--></table>"_s,
         u"<table><td background=\"new:/a.png\"><!--[if mso]>\r\n<v:fill src=\"new:/a.png\" /><img src=\"new:/b.png\"><![endif]--></table>"_s},
        {u"<svg><rect fill=\"url(/a.png) red\"/></svg>"_s, u"<svg><rect fill=\"url(&quot;new:/a.png&quot;) red\"/></svg>"_s},
        {u"<meta http-equiv=refresh content=\"0;url='/a.png'\">"_s,
         u"<meta http-equiv=refresh content=\"0;url=&#39;new:/a.png&#39;\">"_s},
        {u"<noembed><img src=/a.png></noembed>"_s, u"<noembed><img src=\"new:/a.png\"></noembed>"_s},
        {u"<iframe srcdoc=\"<img src=&quot;/a.png&quot;>\"></iframe>"_s,
         u"<iframe srcdoc=\"&lt;img src=&quot;new:/a.png&quot;&gt;\"></iframe>"_s},
        {u"<?xml-stylesheet href='/a.css'?>"_s, u"<?xml-stylesheet href='new:/a.css'?>"_s},
        {u"<svg><rect cursor=\"url(/a.png), auto\"/></svg>"_s,
         u"<svg><rect cursor=\"url(&quot;new:/a.png&quot;), auto\"/></svg>"_s},
        {u"<link rel=preload as=image imagesrcset='/a.png 2x'>"_s,
         u"<link rel=preload as=image imagesrcset=\"new:/a.png 2x\">"_s},
        {u"<p style=\"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/a.png',sizingMethod='scale')\">"_s,
         u"<p style=\"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=&#39;new:/a.png&#39;,sizingMethod=&#39;scale&#39;)\">"_s},
        {u"<style>p{-ms-filter:\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src=/a.png)\"}</style>"_s,
         u"<style>p{-ms-filter:\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src=new:/a.png)\"}</style>"_s},
        {u"<select><option>選択<img src=/a.png></option></select><img src=/a.png>"_s,
         u"<select><option>選択<img src=\"new:/a.png\"></option></select><img src=\"new:/a.png\">"_s},
        {u"<!--[if!mso]><img src=/a.png><![endif]-->"_s, u"<!--[if!mso]><img src=\"new:/a.png\"><![endif]-->"_s},
        {u"<svg><image><animate attributeName=\"href\" values=\"/a.png; /b.png;\"/><set attributeName='xlink:href' "
         u"to=/c.png /></image></svg>"_s,
         u"<svg><image><animate attributeName=\"href\" values=\"new:/a.png; new:/b.png;\"/><set attributeName='xlink:href' "
         u"to=\"new:/c.png\" /></image></svg>"_s},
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

// A page deep enough to hold the parser for seconds is refused within its bound, the caller's window served
// meanwhile; so is a document nested in documents beyond the bound.
TEST(HtmlUrlsTest, RefusesAPageBeyondItsBound) {
    const QString deep = u"<img src=/a.png>"_s + u"<div>"_s.repeated(100000);
    int served = 0;
    htmlurls::Bound bound;
    bound.cpuMs = 300;
    bound.whileWaiting = [&] { ++served; };
    EXPECT_THROW(htmlurls::references(deep, bound), htmlurls::TooComplex);
    EXPECT_GT(served, 0);
    EXPECT_THROW(htmlurls::Page(deep, bound), htmlurls::TooComplex);

    QString nested = u"<img src=/a.png>"_s;
    for (int k = 0; k < 12; ++k) nested = u"<noembed>"_s.repeated(1) + nested;
    EXPECT_THROW(htmlurls::references(nested), htmlurls::TooComplex);
    // Within the bound, the same as unbounded.
    EXPECT_EQ(urlsOf(u"<noembed><noembed><img src=/a.png>"_s), QStringList{u"/a.png"_s});
}

// Text after thousands of open elements and one formatting element costs the parser a scan of them for each
// character, and no allocation: the bound holds there too, on the caller's thread or on one of its own.
TEST(HtmlUrlsTest, TheBoundHoldsWhereverTheParserSpendsItsTime) {
    const QString open = u"<img src=/a.png>"_s + u"<div>"_s.repeated(10000) + u"<b>"_s;
    const QString page = open + u"x"_s.repeated(1'000'000);  // seconds of the parser's time
    htmlurls::Bound bound;
    bound.cpuMs = 300;
    EXPECT_THROW(htmlurls::references(page, bound), htmlurls::TooComplex);
    int served = 0;
    bound.whileWaiting = [&] { ++served; };
    EXPECT_THROW(htmlurls::Page(page, bound), htmlurls::TooComplex);
    EXPECT_GT(served, 0);
    // The same markup with a little text is read, bound after bound.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(urlsOf(open + u"x"_s.repeated(100)), QStringList{u"/a.png"_s});
}

// A reading on a thread of its own is called off when its caller stops it, at once, however long the parser
// would go on: the caller's run can end.
TEST(HtmlUrlsTest, AStopCallsTheReadingOff) {
    const QString page = u"<img src=/a.png>"_s + u"<div>"_s.repeated(10000) + u"<b>"_s + u"x"_s.repeated(2'000'000);
    htmlurls::Bound bound;
    bound.cpuMs = 600'000;
    QElapsedTimer sinceStop;
    int served = 0;
    bound.whileWaiting = [&] {
        if (++served == 25) sinceStop.start();
    };
    bound.stopped = [&] { return sinceStop.isValid(); };
    EXPECT_THROW(htmlurls::references(page, bound), htmlurls::Stopped);
    ASSERT_TRUE(sinceStop.isValid());
    // Unstopped, the parse takes many times this.
    EXPECT_LT(sinceStop.elapsed(), 5000);
    // Nothing stopped: read.
    bound.stopped = [] { return false; };
    EXPECT_EQ(htmlurls::references(u"<img src=/b.png>"_s, bound).size(), 1);
}

// A copy of a page that differs in known places is rewritten from the page as read, as it would be read
// whole; a change that may alter the markup is left to a whole reading.
TEST(HtmlUrlsTest, RewritesAChangedCopyFromThePageAsRead) {
    const QString page =
        u"<p class=\"K1\">K2</p><img src=\"/a.png\" alt='K3'><div style=\"color:K4\">x</div>"
        u"<!-- K5 --><!--[if mso]><v:fill src=\"/a.png\"/>K6<![endif]--><style>p{color:K7}</style>"
        u"<img src=\"K8\"><img src=K9><meta name=a content=\"K10\"><i K11>x</i>"
        u"<style>p{color:red}</stK12</style><!-- a-K13> <img src=/c.png> -->"
        u"<select><option>K15<img src=\"/o.png\"></option></select><svg><style>rect{fill:url(K14)}</style></svg>"
        u"<svg><image><set attributeName=\"K16\" to=\"/s.png\"/><animate attributeName=\"href\" values=\"/a.png;K17\"/>"
        u"</image></svg>"_s;
    const auto at = [&](const QString& key, const QString& text) {
        return htmlurls::Change{page.indexOf(key), key.size(), text};
    };
    const htmlurls::Page read(page);
    const struct {
        QList<htmlurls::Change> changes;
        bool fromReading;
    } cases[] = {
        {{}, true},
        {{at(u"K1"_s, u"山田 &amp; 様"_s), at(u"K2"_s, u"/home/u/text.png"_s), at(u"K3"_s, u"a\"b"_s)}, true},
        {{at(u"K4"_s, u"red;background:url(/m.png)"_s)}, true},
        {{at(u"K5"_s, u"note"_s), at(u"K6"_s, u"<img src=/c.png>"_s)}, false},
        {{at(u"K6"_s, u"&lt;img&gt;"_s)}, true},
        {{at(u"K7"_s, u"red}q{background:url(/s.png)"_s)}, true},
        {{at(u"K8"_s, u"/b.png"_s)}, true},
        {{at(u"K8"_s, u"x\" src=\"/b.png"_s)}, false},
        {{at(u"K3"_s, u"x' src='/b.png"_s)}, false},
        {{at(u"K9"_s, u"/b.png"_s)}, false},
        {{at(u"K10"_s, u"0;url=/r.png"_s)}, false},
        {{at(u"K11"_s, u"style=background:url(/i.png)"_s)}, false},
        {{at(u"K5"_s, u"note"_s)}, true},
        {{at(u"K13"_s, u"-"_s)}, false},  // "a-" + "-" + ">": the comment ends, its <img> is markup
        {{at(u"K5"_s, u"-"_s)}, true},
        {{at(u"K5"_s, u"[if mso]"_s)}, false},
        {{at(u"K6"_s, u"03-1234"_s)}, true},
        {{at(u"K12"_s, u"yle "_s)}, false},  // "</st" + "yle " ends the style element
        {{at(u"K2"_s, u"<b>"_s)}, false},
        // an SVG style's text is decoded by the parser: a reference there is read whole, as a NUL in any
        {{at(u"K14"_s, u"/s.png"_s)}, true},
        {{at(u"K14"_s, u"&#47;s.png"_s)}, false},
        {{at(u"K7"_s, u"red"_s + QChar(0))}, false},
        // what a <select> holds is read as a page of its own
        {{at(u"K15"_s, u"x"_s)}, false},
        // an animation's attributeName decides whether its values are URLs
        {{at(u"K16"_s, u"href"_s)}, false},
        {{at(u"K17"_s, u" /b.png;/c.png"_s)}, true},
    };
    for (const auto& c : cases) expectCopy(read, c.changes, c.fromReading);
}

// Text before a frameset that is not blank drops it, with what it loads: a copy whose text stays plainly not
// blank there is rewritten from the page as read; one that may turn blank (an empty value, blanks, a reference
// that may stand for one) or an <input>'s type that may hide it is read whole.
TEST(HtmlUrlsTest, AFramesetPagesCopyIsRewrittenFromThePageAsReadWhereNothingDecidesTheFrameset) {
    const QString frames =
        u"<p class=\"K2\">K1</p><input type=\"K3\" value=\"K5\"><frameset><frame src=\"/f.png\">"
        u"<noframes><img src=\"K4\"></noframes></frameset>"_s;
    const auto at = [&](const QString& key, const QString& text) {
        return htmlurls::Change{frames.indexOf(key), key.size(), text};
    };
    const htmlurls::Page read(frames);
    const struct {
        QList<htmlurls::Change> changes;
        bool fromReading;
    } cases[] = {
        {{}, true},
        {{at(u"K2"_s, u"x"_s), at(u"K1"_s, u"山田"_s), at(u"K5"_s, u""_s), at(u"K4"_s, u"/n.png"_s)}, true},
        {{at(u"K1"_s, u"&lt;b&gt; 様"_s)}, true},
        {{at(u"K1"_s, u""_s)}, false},
        {{at(u"K1"_s, u" \r\n"_s)}, false},
        {{at(u"K1"_s, u"&#32;"_s)}, false},
        {{at(u"K3"_s, u"hidden"_s)}, false},
    };
    for (const auto& c : cases) expectCopy(read, c.changes, c.fromReading);
    // What the frameset loads comes and goes with the text before it.
    EXPECT_EQ(urlsOf(changed(frames, {at(u"K3"_s, u"hidden"_s)})), QStringList{u"K4"_s});
    EXPECT_EQ(urlsOf(changed(frames, {at(u"K1"_s, u""_s), at(u"K3"_s, u"hidden"_s)})),
              (QStringList{u"/f.png"_s, u"K4"_s}));
}
