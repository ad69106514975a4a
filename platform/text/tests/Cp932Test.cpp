#include "platform/text/Cp932.h"
#include "platform/text/IcuConverter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(Cp932, RoundTripsJapaneseText) {
    // Kanji, hiragana, half-width katakana, circled digit and the ㈱ sign are all in CP932.
    const QString samples[] = {u"髙橋 太郎"_s, u"ﾄｳｷｮｳﾄ ｶﾌﾞｼｷｶﾞｲｼｬ"_s, u"①②③"_s, u"㈱ルマロ"_s,
                               u"abc,\"x\"\r\n"_s, u"～－￢∥"_s, QString()};
    for (const QString& s : samples) {
        EXPECT_TRUE(text::fitsCp932(s)) << s.toStdString();
        EXPECT_EQ(text::fromCp932(text::toCp932(s)), s) << s.toStdString();
    }
}

TEST(Cp932, KnownBytes) {
    EXPECT_EQ(text::toCp932(u"あ"_s), QByteArray("\x82\xa0"));
    EXPECT_EQ(text::toCp932(u"ｱ"_s), QByteArray("\xb1"));
    EXPECT_EQ(text::toCp932(u"①"_s), QByteArray("\x87\x40"));
    EXPECT_EQ(text::toCp932(u"㈱"_s), QByteArray("\x87\x8a"));
    EXPECT_EQ(text::fromCp932(QByteArray("\x8a\xbf\x8e\x9a")), u"漢字"_s);
}

TEST(Cp932, HtmlKeepsWhatCp932LacksAsCharacterReferences) {
    EXPECT_EQ(text::toCp932Html(u"あ😀€a"_s), QByteArray("\x82\xa0&#128512;&#8364;a"));
    EXPECT_EQ(text::toCp932Html(u"髙①"_s), text::toCp932(u"髙①"_s));
    EXPECT_EQ(text::toCp932Html(u"\u00e9\u4e02"_s), QByteArray("&#233;&#19970;"));
}

TEST(Cp932, StrictDecodingRefusesWhatIsNotCp932) {
    // Kanji, half-width katakana, ①, ASCII and CR LF decode exactly.
    EXPECT_EQ(text::decodeCp932(QByteArray("\x8a\xbf\x8e\x9a \xb1\xb2 \x87\x40\r\nA")), u"漢字 ｱｲ ①\r\nA"_s);
    EXPECT_EQ(text::decodeCp932(QByteArray()), QString());
    const QByteArray refused[] = {
        QByteArray("\x82"),                  // a lead byte cut off at the end
        QByteArray("a\x82\x20" "b"),        // a lead byte without a trail byte
        QByteArray("\xe6\xbc\xa2\xe5\xad\x97"),  // "漢字" in UTF-8
        QByteArray("\x85\x40"),             // a code with no character
    };
    for (const QByteArray& bytes : refused) EXPECT_FALSE(text::decodeCp932(bytes).has_value()) << bytes.toHex().constData();
}

// The strict decoder works from a table: it must say what ICU says for every byte and pair beyond ASCII.
// ASCII is itself, as in Windows' own table (ICU's windows-31j swaps 0x1A, 0x1C and 0x7F, IBM's way).
TEST(Cp932, StrictDecodingAgreesWithIcuOnEveryPair) {
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text::decodeCp932(QByteArray(1, char(b))), QString(QChar(b))) << b;
    text::icu::Converter c = text::icu::open("windows-31j");
    auto icuDecode = [&](const QByteArray& bytes) -> std::optional<QString> {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(c.get());
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        QString out(bytes.size() + 1, Qt::Uninitialized);
        const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                        bytes.constData(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(n);
        return out;
    };
    int differences = 0;
    for (int b = 0x80; b < 256; ++b) {
        for (int t = -1; t < 256; ++t) {
            if (t == 0x1A || t == 0x1C || t == 0x7F) continue;  // no trail byte; ASCII pinned above
            QByteArray bytes(1, char(b));
            if (t >= 0) bytes.append(char(t));
            if (text::decodeCp932(bytes) != icuDecode(bytes) && ++differences <= 5)
                ADD_FAILURE() << "bytes " << bytes.toHex().constData();
        }
    }
    EXPECT_EQ(differences, 0);
}

// The table comes from ICU when the library is built; these bytes pin what it must hold in every range a
// list uses: half-width katakana, JIS level 1 and 2, the NEC special row (①, ∪), NEC-selected and IBM
// extensions (纊, ⅰ, 髙), the user-defined area (as private-use characters) and bytes that are no CP932.
TEST(Cp932, TableCoversEveryRange) {
    const struct {
        QByteArray bytes;
        char16_t unit;  // kInvalid: refused
    } cases[] = {
        {"\xa1", u'\uff61'},     {"\xdf", u'\uff9f'},     {"\x81\x40", u'\u3000'}, {"\x81\x60", u'\uff5e'},
        {"\x81\x5f", u'\uff3c'}, {"\x82\xa0", u'\u3042'}, {"\x88\x9f", u'\u4e9c'}, {"\xfc\x4b", u'\u9ed1'},
        {"\x87\x40", u'\u2460'}, {"\x87\x9c", u'\u222a'}, {"\xed\x40", u'\u7e8a'}, {"\xee\xfc", u'\uff02'},
        {"\xfa\x40", u'\u2170'}, {"\xfb\xfc", u'\u9ad9'}, {"\xf0\x40", u'\ue000'}, {"\xf9\xfc", u'\ue757'},
        {"\x80", text::Cp932DecodeTable::kInvalid},     {"\xa0", text::Cp932DecodeTable::kInvalid},
        {"\xfd", text::Cp932DecodeTable::kInvalid},     {"\x85\x40", text::Cp932DecodeTable::kInvalid},
        {"\x81\x7f", text::Cp932DecodeTable::kInvalid}, {"\xfc\x4c", text::Cp932DecodeTable::kInvalid},
        {"\x81\x22", text::Cp932DecodeTable::kInvalid},  // a quote is never a second byte
    };
    const text::Cp932DecodeTable& table = text::Cp932DecodeTable::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const auto lead = static_cast<unsigned char>(c.bytes[0]);
        const char16_t unit = c.bytes.size() == 1 ? table.single(lead) : table.pair(lead, static_cast<unsigned char>(c.bytes[1]));
        EXPECT_EQ(unit, c.unit);
        if (c.bytes.size() == 2) {  // 0x85 leads nothing in CP932
            EXPECT_EQ(table.single(lead), lead == 0x85 ? text::Cp932DecodeTable::kInvalid : text::Cp932DecodeTable::kLead);
        }
        const std::optional<QString> s = text::decodeCp932(c.bytes);
        EXPECT_EQ(s, c.unit == text::Cp932DecodeTable::kInvalid ? std::nullopt : std::optional<QString>(QString(QChar(c.unit))));
    }
}

// What the scan of a file checks (the table) and what its values read as (the decoder) must agree on every
// byte and pair: a file the scan lets through must decode, and as the table says.
TEST(Cp932, TableAndDecoderAgreeOnEveryPair) {
    const text::Cp932DecodeTable& table = text::Cp932DecodeTable::instance();
    int differences = 0;
    for (int b = 0; b < 256; ++b) {
        const auto lead = static_cast<unsigned char>(b);
        const char16_t single = table.single(lead);
        if (single != text::Cp932DecodeTable::kLead) {
            const std::optional<QString> s = text::decodeCp932(QByteArray(1, char(b)));
            if ((s ? s->at(0).unicode() : text::Cp932DecodeTable::kInvalid) != single && ++differences <= 5)
                ADD_FAILURE() << "byte " << b;
        }
        for (int t = 0; t < 256; ++t) {
            const char16_t pair = table.pair(lead, static_cast<unsigned char>(t));
            if (single != text::Cp932DecodeTable::kLead) {
                if (pair != text::Cp932DecodeTable::kInvalid && ++differences <= 5) ADD_FAILURE() << "pair after a non-lead " << b;
                continue;
            }
            char16_t out[2] = {};
            const char two[2] = {char(b), char(t)};
            const qsizetype w = text::decodeCp932To(two, 2, out);
            const char16_t read = w == 1 ? out[0] : text::Cp932DecodeTable::kInvalid;
            if (read != pair && ++differences <= 5) ADD_FAILURE() << "pair " << b << " " << t;
        }
    }
    EXPECT_EQ(differences, 0);
}

// ASCII runs are decoded several bytes at a time: runs of every length, starting at every place around
// kanji, half-width katakana and pairs whose second byte is ASCII ("ア" is 0x83 0x41), must read as the
// characters one by one, nothing written past the room the bytes give; a byte that is no CP932 or
// a lead byte cut off is refused wherever it stands.
TEST(Cp932, DecodingAsciiRunsAtEveryPlace) {
    const QString others[] = {u"漢"_s, u"ｱ"_s, u"ア"_s, u"ﾀﾞ"_s, u"髙"_s};
    const QString ascii = u"0123456789abcdefghij@.-/ \"\\~"_s;
    for (int before = 0; before <= 17; ++before) {
        for (int after = 0; after <= 17; ++after) {
            for (const QString& other : others) {
                const QString s = ascii.left(before) + other + ascii.mid(3, after) + other + other + ascii.left(after % 9);
                const QByteArray bytes = text::toCp932(s);
                SCOPED_TRACE(bytes.toHex().toStdString());
                std::vector<char16_t> out(size_t(bytes.size()) + 8, u'#');
                const qsizetype w = text::decodeCp932To(bytes.constData(), bytes.size(), out.data());
                ASSERT_EQ(w, s.size());
                EXPECT_EQ(QStringView(out.data(), w), s);
                for (size_t k = size_t(bytes.size()); k < out.size(); ++k) EXPECT_EQ(out[k], u'#');
            }
            // "\x82" before "0" is a lead byte without a trail byte, at the end one cut off.
            for (const char* bad : {"\x80", "\xa0", "\xfd", "\x85\x40", "\x81\x7f", "\x82"}) {
                const QByteArray bytes = text::toCp932(ascii.left(before)) + bad + text::toCp932(ascii.left(after));
                EXPECT_FALSE(text::decodeCp932(bytes).has_value()) << bytes.toHex().constData();
            }
        }
    }
}

TEST(Cp932, CharactersOutsideBecomeQuestionMarks) {
    const QString s = u"a😀b한"_s;
    EXPECT_FALSE(text::fitsCp932(s));
    EXPECT_EQ(text::toCp932(s), QByteArray("a?b?"));
}

// Where the first character CP932 lacks stands; 髙 and ① (NEC and IBM extensions) and ～ are in it.
TEST(Cp932, FirstMissingCharacter) {
    const struct {
        QString text;
        qsizetype first;
    } cases[] = {
        {QString(), -1},          {u"abc,\"x\"\r\n"_s, -1}, {u"髙橋①㈱～ｱ"_s, -1}, {u"a😀b"_s, 1},
        {u"漢字한"_s, 2},         {u"\u00e9"_s, 0},           {u"x€"_s, 1},           {u"ab"_s + QChar(0xD800), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::firstMissingCp932(c.text), c.first) << c.text.toStdString();
        EXPECT_EQ(text::fitsCp932(c.text), c.first < 0) << c.text.toStdString();
    }
}

// The look-up comes from a table: it must say what the converter does for every character of the BMP.
TEST(Cp932, FirstMissingAgreesWithTheConverterOnEveryCharacter) {
    int differences = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const QString s{QChar(char16_t(u))};
        const bool missing = text::toCp932(s) == "?" && u != u'?';
        if ((text::firstMissingCp932(s) == 0) != missing && ++differences <= 5) ADD_FAILURE() << "U+" << std::hex << quint32(u);
    }
    EXPECT_EQ(differences, 0);
}

// From UTF-8, straight: every character of the BMP written and found missing as from UTF-16.
TEST(Cp932, Utf8AgreesWithUtf16OnEveryCharacter) {
    int differences = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const QString s = u"a"_s + QChar(char16_t(u));
        const QByteArray utf8 = s.toUtf8();
        if ((text::utf8ToCp932(utf8) != text::toCp932(s) ||
             text::firstMissingCp932Utf8(utf8) != text::firstMissingCp932(s)) &&
            ++differences <= 5)
            ADD_FAILURE() << "U+" << std::hex << quint32(u);
    }
    EXPECT_EQ(differences, 0);
}

// Beyond the BMP and bytes that are no UTF-8: missing where they start, each written as one "?".
TEST(Cp932, Utf8OutsideAndMalformed) {
    const struct {
        QByteArray utf8;
        qsizetype first;
        QByteArray written;
    } cases[] = {
        {QByteArray(), -1, ""},
        {QByteArray("a\0b", 3), -1, QByteArray("a\0b", 3)},
        {"ab\xF0\x9F\x98\x80" "c", 2, "ab?c"},  // U+1F600
        {"a\xFF", 1, "a?"},
        {"a\xC3", 1, "a?"},                  // cut short
        {"\xE6\xBC", 0, "?"},
        {"\xC0\xAF/", 0, nullptr},          // overlong "/"
        {"\xE0\x80\xAF", 0, nullptr},
        {"\xED\xA0\x80", 0, nullptr},      // a surrogate
        {"x\xE6y", 1, nullptr},              // a lead byte without its trail
        {"\x80", 0, "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::firstMissingCp932Utf8(c.utf8), c.first) << c.utf8.toHex().toStdString();
        if (!c.written.isNull()) {
            EXPECT_EQ(text::utf8ToCp932(c.utf8), c.written) << c.utf8.toHex().toStdString();
        } else {  // how many "?" a malformed sequence makes is the converter's; nothing else stands there
            const QByteArray w = text::utf8ToCp932(c.utf8);
            EXPECT_FALSE(w.isEmpty()) << c.utf8.toHex().toStdString();
            EXPECT_EQ(QByteArray(w).replace('?', "").replace('/', "").replace('x', "").replace('y', ""), QByteArray())
                << w.toHex().toStdString();
        }
    }
}

// The converter is kept between calls: what one call sets up for missing characters must not reach the next.
TEST(Cp932, EachCallHandlesMissingCharactersItsOwnWay) {
    const QString s = u"a😀b"_s;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(text::toCp932Html(s), QByteArray("a&#128512;b"));
        EXPECT_EQ(text::toCp932(s), QByteArray("a?b"));
        EXPECT_FALSE(text::fitsCp932(s));
        EXPECT_EQ(text::toCp932(s), QByteArray("a?b"));
        EXPECT_TRUE(text::fitsCp932(u"ab"_s));
        EXPECT_EQ(text::toCp932Html(s), QByteArray("a&#128512;b"));
    }
}

TEST(Cp932, ByteLength) {
    struct Case {
        QString text;
        qsizetype bytes;
    };
    const Case cases[] = {
        {QString(), 0},        {u"ABC 123"_s, 7},   {u"ｱｲｳﾞ"_s, 4},  {u"あいう"_s, 6},
        {u"Aあｱ"_s, 4},        {u"①㈱"_s, 4},        {u"｡ﾟ"_s, 2},     {u"😀"_s, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::sjisByteLength(c.text), c.bytes) << c.text.toStdString();
        if (text::fitsCp932(c.text)) {
            EXPECT_EQ(text::toCp932(c.text).size(), c.bytes);
        }
    }
}

}  // namespace
