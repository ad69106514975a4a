#include <gtest/gtest.h>

#include "platform/text/Cp932.h"
#include "platform/text/HtmlText.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

TEST(HtmlText, EscapesWhatCouldMakeMarkupAndNothingElse) {
    const struct {
        QString plain;
        QString html;
    } cases[] = {
        {u"<img src=x onerror=alert(1)>"_s, u"&lt;img src=x onerror=alert(1)&gt;"_s},
        {u"&amp;"_s, u"&amp;amp;"_s},  // an entity typed as text stays that text
        {u"a\"b'c"_s, u"a&quot;b&#39;c"_s},
        {u"‹株>"_s, u"‹株&gt;"_s},
        {u"山田　太郎 ① ｶﾅ\r\n"_s, u"山田　太郎 ① ｶﾅ\r\n"_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) EXPECT_EQ(text::htmlEscaped(c.plain), c.html) << c.plain.toStdString();
}

// Whatever the page declares, a viewer that reads the bytes by the declaration (Qt's own rule) gets the text
// back, a character the charset lacks as its reference.
TEST(HtmlText, APageIsWrittenInTheCharsetItDeclares) {
    const QString body = u"<p>謹賀新年 ①～ 𠮷</p>"_s;
    const struct {
        const char* name;
        QString head;
        QByteArray bodyBytes;  // how the greeting is written ("" when not checked)
        QString shown;         // the body as the viewer decodes it
    } cases[] = {
        {"Shift_JIS", u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"_s,
         text::toCp932(u"謹賀新年"_s), u"<p>謹賀新年 ①～ &#134071;</p>"_s},
        {"meta charset", u"<meta charset='shift_jis'>"_s, text::toCp932(u"謹賀新年"_s),
         u"<p>謹賀新年 ①～ &#134071;</p>"_s},
        {"EUC-JP", u"<meta charset=\"EUC-JP\">"_s, QByteArray("\xb6\xe0\xb2\xec\xbf\xb7\xc7\xaf"),
         QString()},
        {"UTF-8", u"<meta charset=\"utf-8\">"_s, u"謹賀新年"_s.toUtf8(), body},
        {"none", QString(), u"謹賀新年"_s.toUtf8(), body},
        {"unknown", u"<meta charset=\"x-no-such-charset\">"_s, u"謹賀新年"_s.toUtf8(), body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = u"<html><head>"_s + c.head + u"</head><body>"_s + body + u"</body></html>"_s;
        const QByteArray bytes = text::htmlInDeclaredCharset(page);
        EXPECT_TRUE(bytes.contains(c.bodyBytes));
        QStringDecoder viewer = QStringDecoder::decoderForHtml(bytes);
        if (!viewer.isValid()) viewer = QStringDecoder(QStringDecoder::Utf8);  // as QTextBrowser falls back
        const QString read = viewer.decode(bytes);
        EXPECT_TRUE(read.contains(u"謹賀新年"_s)) << read.toStdString();
        if (!c.shown.isEmpty()) {
            EXPECT_TRUE(read.contains(c.shown)) << read.toStdString();
        }
    }
}

}  // namespace
