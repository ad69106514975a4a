#include <gtest/gtest.h>

#include "platform/text/HtmlText.h"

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

}  // namespace
