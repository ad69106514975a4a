#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>

#include "platform/html/HtmlUrls.h"
#include "platform/html/testing/WorkCost.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> toCid(const QString& url) {
    if (url.startsWith(u'/')) return u"cid:"_s + QString::number(url.size()) + u"@example.jp"_s;
    return std::nullopt;
}

// n keywords "Kn" in a page, each changed into a local path.
QList<htmlurls::Change> changesOf(const QString& page, int n) {
    QList<htmlurls::Change> changes;
    for (qsizetype at = page.indexOf(u"K#"_s); at >= 0 && changes.size() < n;
         at = page.indexOf(u"K#"_s, at + 2))
        changes.append({at, 2, u"/v.png"_s});
    return changes;
}

}  // namespace

// A copy's rewriting costs what its URLs and changes are worth, however they stand: many in one holder (a
// style attribute or element, IE's picture filters among url()s, a conditional comment, srcset candidates,
// an animation's values), many holders, many changes in one holder or in many. Four times the URLs cost about
// four times as much, never sixteen.
TEST(RewriteCostTest, RewritingIsLinearInTheUrlsAndTheChanges) {
    const struct {
        const char* what;
        QString (*page)(int n);
        bool changed;  // the copy changes each "K#"
    } cases[] = {
        {"url()s of one style attribute",
         [](int n) -> QString {
             return u"<p style=\""_s + u"background:url(/p.png);"_s.repeated(n) + u"\">x</p>"_s;
         },
         false},
        {"url()s and picture filters of one style element",
         [](int n) -> QString {
             return u"<style>"_s +
                    u"p{background:url(/p.png);filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='/f.png')}"_s
                        .repeated(n) +
                    u"</style>"_s;
         },
         false},
        {"pictures of a conditional comment",
         [](int n) -> QString {
             return u"<!--[if mso]>"_s + u"<v:image src=\"/p.png\"/>"_s.repeated(n) + u"<![endif]-->"_s;
         },
         false},
        {"candidates of one srcset",
         [](int n) -> QString { return u"<img srcset=\""_s + u"/p.png 1x, "_s.repeated(n) + u"\">"_s; },
         false},
        {"values of one animation",
         [](int n) -> QString {
             return u"<svg><image><animate attributeName=href values=\""_s + u"/p.png;"_s.repeated(n) +
                    u"\"/></image></svg>"_s;
         },
         false},
        {"pictures of a page", [](int n) -> QString { return u"<img src=\"/p.png\">"_s.repeated(n); }, false},
        {"changes in one style attribute",
         [](int n) -> QString {
             return u"<p style=\""_s + u"background:url(K#);"_s.repeated(n) + u"\">x</p>"_s;
         },
         true},
        {"changes in as many pictures",
         [](int n) -> QString { return u"<p>x</p><img src=\"K#\">"_s.repeated(n); }, true},
        {"changes in text and values",
         [](int n) -> QString { return u"<p title=\"K#\">K#</p><img src=/p.png>"_s.repeated(n); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double growth = workcost::growthOfFourTimes(
            [&c](int n) -> std::function<void()> {
                auto page = std::make_shared<const htmlurls::Page>(c.page(n));
                const QList<htmlurls::Change> changes =
                    c.changed ? changesOf(page->html(), 2 * n) : QList<htmlurls::Change>();
                if (c.changed) {
                    EXPECT_GE(changes.size(), n);
                }
                return [page, changes] {
                    const std::optional<htmlurls::Rewritten> copy = page->rewriteChanged(changes, toCid);
                    EXPECT_TRUE(copy && !copy->html.contains(u"/p.png"_s));
                };
            },
            5000);
        std::printf("%s: four times the input, %.1f times the time\n", c.what, growth);
        EXPECT_LT(growth, workcost::kLinearAtMost);
    }
    // Read whole, the same.
    const double whole = workcost::growthOfFourTimes(
        [](int n) -> std::function<void()> {
            const QString page = u"<p style=\""_s + u"background:url(/p.png);"_s.repeated(n) + u"\">x</p>"_s +
                                 u"<img src=\"/p.png\">"_s.repeated(n);
            return [page] { EXPECT_FALSE(htmlurls::rewrite(page, toCid).html.contains(u"/p.png"_s)); };
        },
        5000);
    EXPECT_LT(whole, workcost::kLinearAtMost);
}

// A change that makes a document read again (here a srcdoc whose text now follows thousands of open elements
// and a <b>, seconds of the parser's time) is read on a thread of its own while the caller is served, and a
// stop calls it off at once.
TEST(RewriteCostTest, ADocumentAChangeFallsInIsReadWhileTheCallerIsServed) {
    const QString page = u"<iframe srcdoc=\"<img src=/a.png>"_s + u"<div>"_s.repeated(5000) + u"K#"_s +
                         u"x"_s.repeated(2'000'000) + u"\"></iframe>"_s;
    htmlurls::Bound bound;
    bound.cpuMs = 600'000;
    const htmlurls::Page read(page, bound);
    const QList<htmlurls::Change> changes = changesOf(page, 1);
    ASSERT_EQ(changes.size(), 1);

    // Unchanged but for a word, read again quickly, served or not.
    const QList<htmlurls::Change> word = {{changes.first().start, 2, u"山田"_s}};
    int served = 0;
    const auto copy = read.rewriteChanged(word, toCid, [&] { ++served; });
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->html.contains(u"cid:"_s));
    EXPECT_EQ(read.rewriteChanged(word, toCid)->html, copy->html);

    // A <b> before the text: seconds of reading, stopped.
    const QList<htmlurls::Change> bold = {{changes.first().start, 2, u"&lt;b&gt;"_s}};
    served = 0;
    QElapsedTimer sinceStop;
    const auto whileWaiting = [&] {
        if (++served == 25) sinceStop.start();
    };
    EXPECT_THROW(read.rewriteChanged(bold, toCid, whileWaiting, [&] { return sinceStop.isValid(); }),
                 htmlurls::Stopped);
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_LT(sinceStop.elapsed(), 5000);  // read to its end, many times this
}
