#include "Iso2022Jp.h"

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

// The NEC special characters go in row 13, as Japanese mail programs read them; the rest of CP932's
// additions cannot be written.
TEST(Iso2022JpTest, CharactersOutsideJisX0208BecomeQuestionMarks) {
    EXPECT_FALSE(text::fitsIso2022Jp(u"髙橋"_s));
    EXPECT_EQ(text::toIso2022Jp(u"①"_s), QByteArray("\x1b$B-!\x1b(B"));
    EXPECT_TRUE(text::fitsIso2022Jp(u"高橋 ﾀﾛｳ"_s));
    EXPECT_EQ(text::toIso2022Jp(u"😀a"_s), QByteArray("?a"));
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
