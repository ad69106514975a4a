// An HTML content takes address values as text: whatever a field holds adds no markup and loses no
// character, while the author's own HTML (the content, a definition's fixed text, file and paths) stays.
#include <QFile>

#include "lm_merge/tests/MergeFixture.h"
#include "platform/text/Cp932.h"

using namespace Qt::StringLiterals;

namespace {

const QString kScript = u"<img src=x onerror=alert(1)>"_s;
const QString kMark = u"‹株>"_s;
const QString kEntity = u"&amp;"_s;
const QString kQuotes = u"x\" onmouseover=\"alert(1)' y"_s;

// Address 10 holds the hostile values: 姓 (20 characters at most), 名, 備考 and メール.
class HtmlMerge : public MergeFixture {
  protected:
    void SetUp() override {
        MergeFixture::SetUp();
        address(10, {kEntity, kMark, kQuotes, QVariant(), QVariant(), QVariant(), kScript});
    }
    QString mergeHtml(int addressNo, const QString& html) {
        return send.lm_merge_Html(book, addressNo, html);
    }
    QString previewHtml(int addressNo, const QString& html) {
        Email_preview p;
        return p.lm_merge_Html(book, addressNo, html);
    }
};

TEST_F(HtmlMerge, FieldValuesGoInAsTextAndTheTextPartStaysAsItIs) {
    const struct {
        const char* what;
        QString content;
        QString html;  // what the HTML merge gives
        QString text;  // what the text merge gives for the same content
    } cases[] = {
        {"markup", u"<p>{{備考}}様</p>"_s, u"<p>&lt;img src=x onerror=alert(1)&gt;様</p>"_s,
         u"<p>"_s + kScript + u"様</p>"_s},
        {"a bracket after a look-alike", u"<p>{{名}}</p>"_s, u"<p>‹株&gt;</p>"_s, u"<p>‹株></p>"_s},
        {"an entity written as text", u"<p>{{姓}}</p>"_s, u"<p>&amp;amp;</p>"_s, u"<p>&amp;</p>"_s},
        {"double-quoted attribute", u"<a title=\"{{メール}}\">"_s,
         u"<a title=\"x&quot; onmouseover=&quot;alert(1)&#39; y\">"_s, u"<a title=\""_s + kQuotes + u"\">"_s},
        {"single-quoted attribute", u"<a title='{{メール}}'>"_s,
         u"<a title='x&quot; onmouseover=&quot;alert(1)&#39; y'>"_s, u"<a title='"_s + kQuotes + u"'>"_s},
        {"every line", u"<p>{{備考}}</p>\r\n<p>{{名}}</p>"_s,
         u"<p>&lt;img src=x onerror=alert(1)&gt;</p>\r\n<p>‹株&gt;</p>"_s,
         u"<p>"_s + kScript + u"</p>\r\n<p>"_s + kMark + u"</p>"_s},
        {"an empty value's own line is still dropped", u"<p>\r\n{{誕生日}}\r\n</p>"_s, u"<p>\r\n</p>"_s,
         u"<p>\r\n</p>"_s},
        {"content markup and entities stay", u"<b class='k'>&amp; {{名}}</b>"_s,
         u"<b class='k'>&amp; ‹株&gt;</b>"_s, u"<b class='k'>&amp; ‹株></b>"_s},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(mergeHtml(10, each.content), each.html);
        EXPECT_FALSE(send.mergeFailed());
        EXPECT_EQ(previewHtml(10, each.content), each.html);
        EXPECT_EQ(merge(10, each.content), each.text);
        EXPECT_EQ(preview(10, each.content), each.text);
    }
    // The keyword table keeps the value itself, as the Word merge reads it.
    mergeHtml(10, u"{{備考}}"_s);
    EXPECT_EQ(lm_merge::keywordTable().at(0).Value, kScript);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(HtmlMerge, ADefinitionsFieldResultIsEscapedItsAuthoredResultsAreNot) {
    const QString textFile = dir.filePath(u"挨拶.txt"_s);
    QFile f(textFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toCp932(u"<i>拝啓</i>&nbsp;"_s));
    f.close();
    const struct {
        QString type;
        QVariant value;
        QString html;
    } kinds[] = {
        {u"F"_s, u"NOTE"_s, u"<p>&lt;img src=x onerror=alert(1)&gt;</p>"_s},
        {u"F"_s, u"NAME1"_s, u"<p>&amp;amp;</p>"_s},
        {u"S"_s, u"<b style=\"color:red\">特別 &amp; ご案内</b>"_s,
         u"<p><b style=\"color:red\">特別 &amp; ご案内</b></p>"_s},
        {u"T"_s, textFile, u"<p><i>拝啓</i>&nbsp;</p>"_s},
        {u"I"_s, u"/pics/a&b.png"_s, u"<p>/pics/a&b.png</p>"_s},
        {u"M"_s, u"/media/a.wav"_s, u"<p>/media/a.wav</p>"_s},
    };
    definition(1, u"挨拶"_s, 100);
    int node = 100;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.value.toString().toStdString());
        c.execute(u"DELETE FROM REPLACE_M"_s);
        c.execute(u"UPDATE REPLACE SET REPLACE_M_NO = ? WHERE REPLACE_NO = 1"_s, {++node});
        result(node, 0, 1, k.type, k.value);
        ReplaceText r;  // a new object reads the definition afresh
        EXPECT_EQ(r.lm_merge_Html(book, 10, u"<p>{{挨拶}}</p>"_s), k.html);
        EXPECT_FALSE(r.mergeFailed());
        Email_preview p;
        EXPECT_EQ(p.lm_merge_Html(book, 10, u"<p>{{挨拶}}</p>"_s), k.html);
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
