#include "lm_dispatch/basSenderTools.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace basSenderTools;

TEST(SenderToolsTest, FillsThePlaceholdersInTableOrder) {
    // A value that holds a later placeholder is filled again, as the table order says.
    const QString html = u"#%USERID#%|#%DIS_CODE#%|#%ENQ_NAME#%|#%RECIPT_NAME#%|#%RECIPT_ADDRESS#%|#%RETURN_URL#%|#%USERID#%"_s;
    EXPECT_EQ(FillEnqPlaceholders(html, u"u1"_s, u"20261214"_s, u"件名#%RETURN_URL#%"_s, u"山田 <b> "_s,
                                  u"a'b@example.jp"_s, u"https://x/?a=1&b=2"_s),
              u"u1|20261214|件名https://x/?a=1&b=2|山田 &lt;b&gt; |a&#39;b@example.jp|https://x/?a=1&b=2|u1"_s);
    EXPECT_EQ(FillEnqPlaceholders(u"本文"_s, {}, {}, {}, {}, {}, {}), u"本文"_s);
}

TEST(SenderToolsTest, ContentIdsAreTheDateTimeAndIndexUnpadded) {
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 3, 7));
    EXPECT_EQ(MakeContentId(0, at), u"202615937"_s + u"0"_s);
    EXPECT_EQ(MakeContentId(12, at), u"20261593712"_s);
}

TEST(SenderToolsTest, LocalPathsAreAbsolutePathsOrFileUrls) {
    const struct {
        QString value;
        QString path;
    } cases[] = {
        {u"/home/u/a.png"_s, u"/home/u/a.png"_s},
        {u"file:///home/u/%E7%94%BB%E5%83%8F.png"_s, u"/home/u/画像.png"_s},
        {u"file://localhost/home/u/a.png"_s, u"/home/u/a.png"_s},
        {u"FILE:/home/u/a.png"_s, u"/home/u/a.png"_s},
        {u"file:a.png"_s, u"/a.png"_s},
        {u"\\home\\u\\a.png"_s, u"/home/u/a.png"_s},
        {u"file:\\\\\\home\\u\\a.png"_s, u"/home/u/a.png"_s},
        {u"file://server/share/a.png"_s, {}},
        {u"\\\\server\\a.png"_s, {}},
        {u"//server/a.png"_s, {}},
        {u"C:\\images\\a.png"_s, {}},
        {u"images/a.png"_s, {}},
        {u"https://example.jp/a.png"_s, {}},
        {u"cid:123"_s, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalPathOf(c.value), c.path) << c.value.toStdString();
}
