/*
 * Tests three sender helpers on fixed inputs. FillEnqPlaceholders fills the #%…#% placeholders of
 * a body in a set order and escapes some values for HTML. MakeContentId joins a date-time and an
 * index into a content id. FileOf sorts a picture reference into a file of this machine with its
 * local path, a file of another place with no path, or no file at all.
 */
#include "lm_dispatch/basSenderTools.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace basSenderTools;

// The expected text shows which values are escaped: the name becomes 山田 &lt;b&gt; and the address
// a&#39;b, while the return URL keeps its bare & both where it stands and inside the filled
// enquiry name.
TEST(SenderToolsTest, FillsThePlaceholdersInTableOrder) {
    // A value that holds a later placeholder is filled again, as the table order says.
    const QString html = u"#%USERID#%|#%DIS_CODE#%|#%ENQ_NAME#%|#%RECIPT_NAME#%|#%RECIPT_ADDRESS#%|#%RETURN_URL#%|#%USERID#%"_s;
    EXPECT_EQ(FillEnqPlaceholders(html, u"u1"_s, u"20261214"_s, u"件名#%RETURN_URL#%"_s, u"山田 <b> "_s,
                                  u"a'b@example.jp"_s, u"https://x/?a=1&b=2"_s),
              u"u1|20261214|件名https://x/?a=1&b=2|山田 &lt;b&gt; |a&#39;b@example.jp|https://x/?a=1&b=2|u1"_s);
    // A body with no placeholders comes back unchanged, even when every value is empty.
    EXPECT_EQ(FillEnqPlaceholders(u"本文"_s, {}, {}, {}, {}, {}, {}), u"本文"_s);
}

TEST(SenderToolsTest, ContentIdsAreTheDateTimeAndIndexUnpadded) {
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 3, 7));
    // 2026-01-05 09:03:07 gives 2026, 1, 5, 9, 3 and 7 with no zero padding, so "202615937". Index
    // 0 then adds "0" and index 12 adds "12".
    EXPECT_EQ(MakeContentId(0, at), u"202615937"_s + u"0"_s);
    EXPECT_EQ(MakeContentId(12, at), u"20261593712"_s);
}

// A path of this machine, however the URL names it, is a file here; one of another machine, a Windows or a UNC
// path is a file elsewhere (never read, never sent); anything else names no file.
TEST(SenderToolsTest, FilesAreThisMachinesOrElsewhere) {
    using Place = FileUrl::Place;
    char own[256] = {};
    ASSERT_EQ(::gethostname(own, sizeof own - 1), 0);
    const QString host = QString::fromLocal8Bit(own);
    const struct {
        QString value;
        Place place;
        QString path;
    } cases[] = {
        {u"/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file:///home/u/%E7%94%BB%E5%83%8F.png"_s, Place::Here, u"/home/u/画像.png"_s},
        {u"file://localhost/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://LOCALHOST./home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://127.0.0.1/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://127.1.2.3/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://[::1]/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://[::ffff:127.0.0.1]/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://"_s + host + u"/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://"_s + host.toUpper() + u"./home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"FILE:/home/u/a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file:a.png"_s, Place::Here, u"/a.png"_s},
        {u"\\home\\u\\a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file:\\\\\\home\\u\\a.png"_s, Place::Here, u"/home/u/a.png"_s},
        {u"file://server/share/a.png"_s, Place::Elsewhere, {}},
        {u"file://192.0.2.7/share/a.png"_s, Place::Elsewhere, {}},
        {u"file:////server/share/a.png"_s, Place::Elsewhere, {}},
        {u"file:///C:/Users/u/a.png"_s, Place::Elsewhere, {}},
        {u"file:C:\\Users\\u\\a.png"_s, Place::Elsewhere, {}},
        {u"\\\\server\\share\\a.png"_s, Place::Elsewhere, {}},
        {u"\\/server/share/a.png"_s, Place::Elsewhere, {}},
        {u"C:\\Users\\u\\a.png"_s, Place::Elsewhere, {}},
        {u"c:/Users/u/a.png"_s, Place::Elsewhere, {}},
        {u"images\\x:\\a.png"_s, Place::Elsewhere, {}},
        {u"//cdn.example.jp/a.png"_s, Place::None, {}},
        {u"images/a.png"_s, Place::None, {}},
        {u"https://example.jp/a.png"_s, Place::None, {}},
        {u"cid:123"_s, Place::None, {}},
        {u"data:text/plain,C:\\a.png"_s, Place::None, {}},
    };
    // Each case checks both place and path, so an Elsewhere or None result must also carry an
    // empty path.
    for (const auto& c : cases) {
        const FileUrl f = FileOf(c.value);
        EXPECT_EQ(f.place, c.place) << c.value.toStdString();
        EXPECT_EQ(f.path, c.path) << c.value.toStdString();
    }
}
