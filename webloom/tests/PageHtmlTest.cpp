#include "webloom/PageHtml.h"
#include "webloom/WlmFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PageHtmlTest, ThePageAsWrittenAndBack) {
    // Each case holds the document HTML, the questionnaire address and the expected page; every
    // address here is empty, and no expected page carries a form.
    const struct {
        const char16_t* document;
        const char16_t* address;
        const char16_t* page;
    } cases[] = {
        {u"<p>{{氏名}} 様</p>", u"", u"<p>{{氏名}} 様</p>"},
        {u"<p><img src=\"webloom-media:{{動画}}\" /></p>", u"", u"<p><embed src=\"{{動画}}\" /></p>"},
        {u"<p><img src=\"webloom-media:{{動画}}\" width=\"20\" /></p>", u"", u"<p><embed src=\"{{動画}}\" width=\"20\" /></p>"},
        {u"<p><img src=\"{{地図}}\" /></p>", u"", u"<p><img src=\"{{地図}}\" /></p>"},
        {u"<head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" /></head>", u"",
         u"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\" /></head>"},
    };
    for (const auto& c : cases) {
        const QString document = QString::fromUtf16(c.document);
        const QString page = pagehtml::fromDocument(document, QString::fromUtf16(c.address));
        EXPECT_EQ(page, QString::fromUtf16(c.page));
        if (!document.contains(u"meta"_s)) {
            EXPECT_EQ(pagehtml::toDocument(page), document);
        }
    }
}

TEST(PageHtmlTest, TheQuestionnairePostsToTheAddressWithTheFieldsTheSendingFills) {
    // The address holds an ampersand and quotes so that the form's action can be seen escaped as
    // &amp; and &quot;.
    const QString page = pagehtml::fromDocument(u"<body><p>a</p></body>"_s, u"https://enq.example/c?x=1&y=\"2\""_s);
    EXPECT_TRUE(page.startsWith(u"<body><p>a</p><!-- webloom questionnaire -->"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<form method=\"post\" action=\"https://enq.example/c?x=1&amp;y=&quot;2&quot;\">"_s));
    // Each of these #%NAME#% markers must appear in the written page, left for the sending to
    // fill.
    for (const QString& placeholder : {u"#%USERID#%"_s, u"#%DIS_CODE#%"_s, u"#%ENQ_NAME#%"_s, u"#%RECIPT_NAME#%"_s,
                                       u"#%RECIPT_ADDRESS#%"_s, u"#%RETURN_URL#%"_s})
        EXPECT_TRUE(page.contains(placeholder)) << placeholder.toStdString();
    EXPECT_TRUE(page.endsWith(u"</body>"_s));
    // Reading back drops the marker comment and the form but keeps one newline before </body>.
    EXPECT_EQ(pagehtml::toDocument(page), u"<body><p>a</p>\n</body>"_s);
}

TEST(WlmFileTest, ADocumentComesBackAsItWasSaved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.wlm"_s);
    // The newline in the address is dropped on reading (see the check of questionnaireAddress),
    // while the newlines in the HTML come back as they were.
    ASSERT_TRUE(wlmfile::write(path, {u"<p>{{氏名}}\n\n様</p>"_s, u"https://enq.example/\ncgi"_s}));
    const std::optional<wlmfile::Document> back = wlmfile::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->html, u"<p>{{氏名}}\n\n様</p>"_s);
    EXPECT_EQ(back->questionnaireAddress, u"https://enq.example/cgi"_s);
    // A file that does not exist reads as nullopt.
    EXPECT_FALSE(wlmfile::read(dir.filePath(u"none.wlm"_s)));
    QFile other(dir.filePath(u"other.wlm"_s));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Plain HTML that was not written by wlmfile::write is refused on reading.
    other.write("<html>\n\n</html>");
    other.close();
    EXPECT_FALSE(wlmfile::read(other.fileName()));
    // The folder "missing" does not exist, so write fails.
    EXPECT_FALSE(wlmfile::write(dir.filePath(u"missing/a.wlm"_s), {}));
}

}  // namespace
