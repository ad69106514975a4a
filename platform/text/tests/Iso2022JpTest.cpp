#include "platform/text/Iso2022Jp.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Iso2022JpTest, WidensHalfWidthKanaJoiningTheirMarks) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {u"ｶﾞｷﾞｮｳ"_s, u"ガギョウ"_s},
        {u"ﾊﾟｰﾃｨｰ｡｢ｱ｣､･"_s, u"パーティー。「ア」、・"_s},
        {u"ﾞﾟ"_s, u"゛゜"_s},          // marks with nothing to join stay spacing marks
        {u"ABC ａｂ 漢字"_s, u"ABC ａｂ 漢字"_s},  // nothing else changes
        {u"ｳﾞ"_s, u"ヴ"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(text::toFullWidthKana(c.in), c.out) << c.in.toStdString();
}

TEST(Iso2022JpTest, EncodesJisX0208WithEscapesEndingInAscii) {
    EXPECT_EQ(text::toIso2022Jp(u"abc"_s), QByteArray("abc"));
    EXPECT_EQ(text::toIso2022Jp(u"こんにちは"_s), QByteArray("\x1b$B$3$s$K$A$O\x1b(B"));
    EXPECT_EQ(text::toIso2022Jp(u"ｶﾞ"_s), text::toIso2022Jp(u"ガ"_s));
    EXPECT_EQ(text::toIso2022Jp(u"山田 様"_s), QByteArray("\x1b$B;3ED\x1b(B \x1b$BMM\x1b(B"));
}

// toIso2022Jp writes the NEC special characters in row 13 and '?' for what it lacks; fitsIso2022Jp says
// which texts a strict reader gets back whole, so that mail can send the others in UTF-8.
TEST(Iso2022JpTest, FitsOnlyWhatStrictReadersGetBackWhole) {
    EXPECT_EQ(text::toIso2022Jp(u"①"_s), QByteArray("\x1b$B-!\x1b(B"));
    EXPECT_EQ(text::toIso2022Jp(u"😀a"_s), QByteArray("?a"));
    const struct {
        QString text;
        bool fits;
    } cases[] = {
        {u"高橋 ﾀﾛｳ"_s, true},
        {u"山田様 ～ ¥100 ‾"_s, true},  // the wave dash of JIS X 0208, ¥ and ‾ in JIS X 0201 Roman
        {u"髙橋"_s, false},
        {u"𠮷野"_s, false},
        {u"第①回"_s, false},  // NEC row 13
        {u"㈱ルマロ"_s, false},
        {u"山田😀"_s, false},
        {u"葛\U000E0100城"_s, false},  // an ideographic variation selector would be dropped
        {u"山田\u200b太郎"_s, false},  // so would a zero-width space
        {u"ok\uFE0F"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::fitsIso2022Jp(c.text), c.fits) << c.text.toStdString();
        // The one conversion that says both: what toIso2022Jp writes when it fits, nothing otherwise.
        const std::optional<QByteArray> fitting = text::fittingIso2022Jp(c.text);
        EXPECT_EQ(fitting.has_value(), c.fits) << c.text.toStdString();
        if (fitting) {
            EXPECT_EQ(*fitting, text::toIso2022Jp(c.text)) << c.text.toStdString();
        }
    }
}

// Shift and escape characters in the text would switch the reader's character set: they are replaced.
TEST(Iso2022JpTest, AsciiStandsAsItIsButShiftsAndEscapeDoNot) {
    EXPECT_EQ(text::toIso2022Jp(u"a\tb\r\n~\x7f"_s), QByteArray("a\tb\r\n~\x7f"));
    EXPECT_EQ(text::toIso2022Jp(u"a\x1b$Bb\x0e\x0f"_s), QByteArray("a?$Bb??"));
    EXPECT_TRUE(text::fitsIso2022Jp(u"plain text\r\n"_s));
    EXPECT_EQ(text::toFullWidthKana(u"abc"_s), u"abc"_s);
}

// A conversion stopped in the middle of kanji leaves nothing behind for the next one.
TEST(Iso2022JpTest, ALaterConversionStartsInAscii) {
    EXPECT_FALSE(text::fitsIso2022Jp(u"山田髙"_s));
    EXPECT_EQ(text::toIso2022Jp(u"abc"_s), QByteArray("abc"));
    EXPECT_EQ(text::toIso2022Jp(u"山"_s), QByteArray("\x1b$B;3\x1b(B"));
}
