#include "lm_dispatch/HtmlContent.h"
#include "lm_dispatch/basSenderTools.h"
#include "lm_dispatch/tests/MailFixture.h"
#include "platform/html/testing/WorkCost.h"

#include <cstdio>

namespace {

class HtmlContentTest : public MailFixture {
public:
    // The content with each token replaced as the merge lists it.
    static QString merged(const QString& content, const mailmessage::Replacements& replacements) {
        QString out = content;
        for (const auto& [token, value] : replacements) out.replace(token, value);
        return out;
    }
    // The HTML part of the message built from the run's reading of the content, or read whole.
    QString builtHtml(mailmessage::OneMail m, const mailmessage::HtmlContent* content, const QString& name) {
        if (!content) m.htmlReplacements.reset();
        const mailmessage::HtmlContent own(m.contentHtml);
        const QList<mailmessage::Picture> pictures = mailmessage::ReadPictures(content ? *content : own);
        const QDateTime at(QDate(2026, 12, 14), QTime(13, 30, 55));
        try {
            const mailmessage::Built b = mailmessage::BuildHtmlMail(m, {u"lumaro01"_s, u"https://example.jp/r"_s}, pictures, at, content);
            const QJsonObject msg = parsedMail(b.bytes, dir.filePath(name));
            return leaf(msg, 0)[u"text"_s].toString();
        } catch (const mail::Error& e) {
            return u"refused: "_s + e.description();
        }
    }
};

}  // namespace

// Where the merge only replaced the tokens, the copy is the content with those values; where it did more (a
// line dropped, one token given two values, a value that holds another token), it is read whole.
TEST_F(HtmlContentTest, AMergedCopyIsKnownOnlyWhenItIsTheContentWithItsTokensReplaced) {
    const QString content = u"<p>{{姓}} #%RECIPT_NAME#%様</p>\r\n<img alt=\"{{名}}\" src=\"{{画像}}\">"_s;
    const mailmessage::HtmlContent read(content);
    const mailmessage::Replacements none;
    const mailmessage::Replacements filled = {{u"#%RECIPT_NAME#%"_s, u"山田 太郎 "_s}};
    const mailmessage::Replacements values = {{u"{{姓}}"_s, u"山田"_s}, {u"{{名}}"_s, u"太郎"_s}, {u"{{画像}}"_s, u"/x.png"_s}};

    const auto changes = read.changesTo(u"<p>山田 山田 太郎 様</p>\r\n<img alt=\"太郎\" src=\"/x.png\">"_s, values, filled);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->size(), 4);
    EXPECT_EQ(changes->at(0).start, 3);
    EXPECT_EQ(changes->at(0).text, u"山田"_s);
    EXPECT_EQ(changes->at(3).text, u"/x.png"_s);
    // Unknown keywords stay as written.
    EXPECT_TRUE(read.changesTo(content, none, none));
    EXPECT_FALSE(read.changesTo(u"<p>山田 #%RECIPT_NAME#%様</p><img alt=\"太郎\" src=\"/x.png\">"_s, values, none));
    EXPECT_FALSE(read.changesTo(u"<p>山田 </p>\r\n<img alt=\"太郎\" src=\"/y.png\">"_s, values, none));
    EXPECT_FALSE(read.changesTo(u"<p>山田 </p>\r\n<img alt=\"太郎\" src=\"/x.png\">"_s,
                                values + mailmessage::Replacements{{u"{{姓}}"_s, u"佐藤"_s}}, none));
    EXPECT_FALSE(read.changesTo(content.left(20), none, none));
}

// The merge leaves out the content's last line break, whichever it is: a copy merged from a content ending in
// LF or CR (typed or imported so) is known from the reading as one ending in CR LF is.
TEST_F(HtmlContentTest, ACopyIsKnownWhateverTheContentsLastLineBreak) {
    const mailmessage::Replacements values = {{u"{{姓}}"_s, u"山田"_s}};
    for (const QString& end : {u"\r\n"_s, u"\n"_s, u"\r"_s}) {
        const mailmessage::HtmlContent read(u"<p>{{姓}}様</p>\n<p>以上</p>"_s + end);
        const auto changes = read.changesTo(u"<p>山田様</p>\n<p>以上</p>"_s, values, {});
        ASSERT_TRUE(changes) << end.toUtf8().toHex().toStdString();
        EXPECT_EQ(changes->size(), 1);
    }
}

// Every place of every token is found, however the keywords stand: side by side, repeated, at the very end,
// after a stray brace, or inside another keyword's name (two tokens over one place: read whole).
TEST_F(HtmlContentTest, EveryPlaceOfEveryTokenIsFound) {
    const mailmessage::Replacements values = {{u"{{姓}}"_s, u"山田"_s}, {u"{{名}}"_s, u"太郎"_s}};
    const struct {
        QString content;
        QString merged;
        int changes;  // -1: read whole
    } cases[] = {
        {u"<p>{{姓}}{{名}}</p>"_s, u"<p>山田太郎</p>"_s, 2},
        {u"<p>{{姓}} {{姓}} {{姓}}</p>"_s, u"<p>山田 山田 山田</p>"_s, 3},
        {u"<p>{{{姓}}</p>"_s, u"<p>{山田</p>"_s, -1},  // "{{{姓}}" is a keyword of its own, over "{{姓}}"
        {u"<p>x</p>{{姓}}"_s, u"<p>x</p>山田"_s, 1},
        {u"<p>{{x {{姓}}</p>"_s, u"<p>{{x 山田</p>"_s, -1},
        {u"<p>{{名}</p><p>{{姓}}</p>"_s, u"<p>{{名}</p><p>山田</p>"_s, -1},  // "{{名}</p><p>{{姓}}" is one keyword
        // a long unknown keyword, a run of "{{" before its "}}", and the keywords around it
        {u"<p>{{姓}}</p><p>"_s + u"{{"_s.repeated(1000) + u"x}}</p><p>{{名}}}</p>"_s,
         u"<p>山田</p><p>"_s + u"{{"_s.repeated(1000) + u"x}}</p><p>太郎}</p>"_s, 2},
        {u"<p>{{{{{{姓}}</p><p>{{姓}}</p>"_s, u"<p>{{{{{{姓}}</p><p>山田</p>"_s, -1},  // "{{姓}}" inside another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const auto changes = mailmessage::HtmlContent(c.content).changesTo(c.merged, values, {});
        if (c.changes < 0) {
            EXPECT_FALSE(changes);
        } else {
            ASSERT_TRUE(changes);
            EXPECT_EQ(changes->size(), c.changes);
        }
    }
}

// Where the keywords stand is found in one walk over the content, however long a run of "{{" stands before
// its "}}": four times the run costs about four times as much, never sixteen.
TEST_F(HtmlContentTest, FindingTheKeywordsIsLinearInTheContent) {
    const double growth = workcost::growthOfFourTimes(
        [](int n) -> std::function<void()> {
            const QString content = u"<p>{{姓}}様</p><p>"_s + u"{{"_s.repeated(n) + u"</p><p>}}</p>"_s;
            return [content] {
                const mailmessage::HtmlContent read(content);
                EXPECT_TRUE(read.changesTo(QString(content).replace(u"{{姓}}"_s, u"山田"_s), {{u"{{姓}}"_s, u"山田"_s}}, {}));
            };
        },
        5000);
    std::printf("four times the run of \"{{\", %.1f times the time\n", growth);
    EXPECT_LT(growth, workcost::kLinearAtMost);
}

// The message built from the run's reading of the content is the one built by reading each copy whole:
// pictures by any name of this machine as their cid:, a web address as written, another file refused.
TEST_F(HtmlContentTest, TheCopyRewrittenFromTheReadingIsTheCopyReadWhole) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    const QString secret = png(u"secret.png"_s, Qt::green);
    const QString content =
        u"<p class=\"{{姓}}\">{{姓}} #%RECIPT_NAME#%様</p>\r\n<img src=\""_s + logo +
        u"\" alt=\"{{名}}\"><img src=\"{{画像}}\">\r\n<div style=\"background:url({{背景}})\">x</div>"
        u"<!--[if mso]><v:fill src=\"{{画像}}\"/>{{名}}<![endif]-->\r\n<style>p{color:{{色}}}</style>"_s;
    const mailmessage::HtmlContent read(content);
    const QString here = QDir(dir.path()).filePath(u"./logo.png"_s);
    const struct {
        mailmessage::Replacements values;
        bool fromReading;
    } cases[] = {
        {{{u"{{姓}}"_s, u"山田"_s}, {u"{{名}}"_s, u"太郎 &amp; 花子"_s}, {u"{{画像}}"_s, u"https://example.jp/a.png"_s},
          {u"{{背景}}"_s, u"file://127.0.0.1"_s + logo}, {u"{{色}}"_s, u"red"_s}},
         true},
        {{{u"{{姓}}"_s, u"佐藤"_s}, {u"{{名}}"_s, u""_s}, {u"{{画像}}"_s, here}, {u"{{背景}}"_s, u"/tmp/../"_s + logo},
          {u"{{色}}"_s, u"red;background:url("_s + logo + u")"_s}},
         true},
        {{{u"{{姓}}"_s, u"鈴木"_s}, {u"{{画像}}"_s, secret}}, true},
        {{{u"{{姓}}"_s, u"鈴木"_s}, {u"{{色}}"_s, u"red}p{background:url("_s + secret + u")"_s}}, true},
        {{{u"{{姓}}"_s, u"x\" style=\"background:url(/etc/a.png)"_s}}, false},
        {{{u"{{名}}"_s, u"<img src=/etc/b.png>"_s}}, false},
    };
    int k = 0;
    for (const auto& c : cases) {
        mailmessage::OneMail m = row();
        m.contentHtml = content;
        m.html = merged(content, c.values);
        m.htmlReplacements = c.values;
        const mailmessage::Replacements filled = {{u"#%RECIPT_NAME#%"_s, u"山田 太郎 "_s}};
        const QString html = basSenderTools::FillEnqPlaceholders(m.html, u"lumaro01"_s, m.stamp, m.subject, m.toName,
                                                                 m.toAddress, u"https://example.jp/r"_s);
        const auto changes = read.changesTo(html, c.values, {{u"#%USERID#%"_s, u"lumaro01"_s}, {u"#%DIS_CODE#%"_s, m.stamp},
                                                             {u"#%ENQ_NAME#%"_s, m.subject}, filled.first(),
                                                             {u"#%RECIPT_ADDRESS#%"_s, m.toAddress},
                                                             {u"#%RETURN_URL#%"_s, u"https://example.jp/r"_s}});
        ASSERT_TRUE(changes) << k;
        EXPECT_EQ(read.page().rewriteChanged(*changes, [](const QString&) { return std::nullopt; }).has_value(),
                  c.fromReading)
            << k;
        const QString fromReading = builtHtml(m, &read, u"a%1.eml"_s.arg(k));
        const QString whole = builtHtml(m, nullptr, u"b%1.eml"_s.arg(k));
        EXPECT_EQ(fromReading, whole) << k;
        if (!fromReading.startsWith(u"refused: "_s)) {
            EXPECT_FALSE(fromReading.contains(dir.path())) << k << fromReading.toStdString();
        }
        ++k;
    }
}
