#include "platform/mail/Mime.h"
#include "platform/text/IcuConverter.h"
#include "platform/text/Iso2022Jp.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace mail::mime;

TEST(MimeTest, QuotedPrintableKeepsLinesShortAndHardBreaksAsCrLf) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"a=b", "a=3Db"},
        {"tail \r\nnext\t", "tail=20\r\nnext=09"},
        {"\x82\xa0\n\x82\xa2", "=82=A0\r\n=82=A2"},
        {QByteArray(80, 'x'), QByteArray(75, 'x') + "=\r\n" + QByteArray(5, 'x')},
        {QByteArray(74, 'x') + "\x82\xa0", QByteArray(74, 'x') + "=\r\n=82=A0"},  // a triplet is never split
        {QByteArray(76, 'x'), QByteArray(76, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedPrintable(c.in), c.out) << c.in.constData();
}

TEST(MimeTest, Base64InLinesOf76) {
    const QByteArray bytes(100, '\x01');
    const QByteArray out = base64Lines(bytes);
    const QList<QByteArray> lines = out.split('\n');
    EXPECT_EQ(lines.at(0).size(), 77);  // 76 and the CR
    EXPECT_TRUE(out.endsWith("\r\n"));
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(out).replace("\r\n", "")), bytes);
}

TEST(MimeTest, EncodedWordsUseIso2022JpOrUtf8) {
    EXPECT_EQ(encodeWords(u"Hello"_s), QByteArray("Hello"));
    EXPECT_EQ(encodeWords(u"山田"_s), "=?ISO-2022-JP?B?" + QByteArray("\x1b$B;3ED\x1b(B").toBase64() + "?=");
    // 髙 has no ISO-2022-JP form: the whole text goes as UTF-8 rather than losing it
    EXPECT_EQ(encodeWords(u"髙橋"_s), "=?UTF-8?B?" + u"髙橋"_s.toUtf8().toBase64() + "?=");
    // so do NEC's ① and ㈱, which ISO-2022-JP could carry only in a row strict readers refuse
    EXPECT_EQ(encodeWords(u"第①回"_s), "=?UTF-8?B?" + u"第①回"_s.toUtf8().toBase64() + "?=");
    EXPECT_EQ(encodeWords(u"㈱"_s), "=?UTF-8?B?" + u"㈱"_s.toUtf8().toBase64() + "?=");
    // a long text becomes several words, each short enough, on folded lines
    const QByteArray words = encodeWords(QString(60, QChar(u'あ')));
    for (const QByteArray& line : words.split('\n')) EXPECT_LE(line.trimmed().size(), 66) << line.constData();
    EXPECT_GT(words.count("=?ISO-2022-JP?B?"), 1);
}

TEST(MimeTest, TextBodiesEndEachLineInAsciiAndFitSmtpLines) {
    EXPECT_EQ(iso2022JpBody(u"あ\nb\r\nｱ\rc"_s), QByteArray("\x1b$B$\"\x1b(B\r\nb\r\n\x1b$B%\"\x1b(B\r\nc"));
    // A paragraph of 1500 characters, mixed so that escapes abound, is broken without losing a character.
    QString paragraph;
    for (int i = 0; i < 500; ++i) paragraph += u"漢a字"_s;
    const QByteArray body = iso2022JpBody(paragraph + u"\n次の行"_s);
    const QList<QByteArray> lines = body.split('\n');
    EXPECT_GT(lines.size(), 3);
    QByteArray joined;
    for (const QByteArray& line : lines) {
        EXPECT_LE(line.size(), 999);
        const qsizetype escape = line.lastIndexOf('\x1b');  // the line ends in ASCII
        EXPECT_TRUE(escape < 0 || line.mid(escape, 3) == "\x1b(B") << line.right(10).toHex().constData();
    }
    EXPECT_EQ(body.count("\x1b$B"), body.count("\x1b(B"));
    EXPECT_TRUE(body.endsWith(text::toIso2022Jp(u"次の行"_s)));
}

// One line read back on its own, as a reader that starts each line in ASCII reads it.
static QString decodedLine(const QByteArray& line) {
    const text::icu::Converter c = text::icu::open("ISO_2022,locale=ja,version=0");
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QString out(line.size(), Qt::Uninitialized);
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                    line.constData(), static_cast<int32_t>(line.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << line.toHex().constData();
    out.resize(n);
    return out;
}

// The limit counts octets as written: ¥ goes in JIS X 0201 Roman, so alternating with kanji every character
// costs an escape sequence.
TEST(MimeTest, TextBodiesAreBrokenByTheOctetsWritten) {
    QString line;
    for (int i = 0; i < 380; ++i) line += u"漢¥"_s;
    for (const QString& text : QStringList{line, u"a"_s + line, line + u"ab"_s + line}) {
        const QList<QByteArray> lines = iso2022JpBody(text).split('\n');
        EXPECT_GT(lines.size(), 2);
        QString joined;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray l = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
            EXPECT_LE(l.size(), kMaxLineOctets);
            if (i + 1 < lines.size()) {
                EXPECT_GE(l.size(), kMaxLineOctets - 7);  // filled, not cut early
            }
            joined += decodedLine(l);
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_EQ(iso2022JpBody(line.left(100)), text::toIso2022Jp(line.left(100)));  // a short line as it is
}

// Text that fits ISO-2022-JP goes as it always has; any other goes whole in UTF-8, never with '?'.
TEST(MimeTest, PlainTextPartsTakeUtf8WhenIso2022JpCannotHoldThem) {
    const struct {
        QString text;
        bool iso;
    } cases[] = {
        {u"山田様\nｶﾀｶﾅ ～"_s, true}, {u"plain\r\n"_s, true}, {u"髙橋様\r\n"_s, false}, {u"𠮷野様"_s, false},
        {u"①②"_s, false},           {u"㈱ﾙﾏﾛ"_s, false},       {u"😀\rend"_s, false},
        // each line is looked at on its own: one that does not fit, late in the text, still sends it all in UTF-8
        {u"山田様\r\n\r\nplain line\r\nｶﾞｲﾄﾞ\r\n髙橋\r\n"_s, false},
        {u"山田様\r\n\r\nplain line\r\nｶﾞｲﾄﾞ\r\n高橋\r\n"_s, true},
    };
    for (const auto& c : cases) {
        const Entity e = plainTextEntity(c.text);
        if (c.iso) {
            EXPECT_EQ(e.contentType, QByteArray("text/plain;charset=\"iso-2022-jp\""));
            EXPECT_EQ(e.headers.at(0).value, QByteArray("7bit"));
            EXPECT_EQ(e.body, iso2022JpBody(c.text));
            continue;
        }
        EXPECT_EQ(e.contentType, QByteArray("text/plain;charset=\"utf-8\"")) << c.text.toStdString();
        EXPECT_EQ(e.headers.at(0).value, QByteArray("base64"));
        QString crlf = c.text;
        crlf.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(e.body)), crlf);  // half-width katakana as written
    }
}

TEST(MimeTest, MailboxesQuoteOrEncodeTheName) {
    EXPECT_EQ(mailbox({}, u"a@example.jp"_s), QByteArray("a@example.jp"));
    EXPECT_EQ(mailbox(u"Sales Team"_s, u"a@example.jp"_s), QByteArray("Sales Team <a@example.jp>"));
    EXPECT_EQ(mailbox(u"Yamada, Taro \"T\""_s, u"a@example.jp"_s),
              QByteArray("\"Yamada, Taro \\\"T\\\"\" <a@example.jp>"));
    EXPECT_TRUE(mailbox(u"山田"_s, u"a@example.jp"_s).endsWith("?=\r\n <a@example.jp>"));
}

TEST(MimeTest, HeaderTextAndAddressChecks) {
    EXPECT_NO_THROW(checkHeaderText(u"件名\tタブ"_s, 11100));
    for (const QString& bad : {u"a\r\nBcc: x"_s, u"a\nb"_s, u"a\rb"_s, u"a\u0000b"_s}) {
        try {
            checkHeaderText(bad, 12021);
            ADD_FAILURE() << "accepted";
        } catch (const mail::Error& e) {
            EXPECT_EQ(e.number(), 12021);
        }
    }
    for (const QString& good : {u"a@example.jp"_s, u"a.b+c@mail.example.co.jp"_s, u"a..b.@docomo.ne.jp"_s})
        EXPECT_TRUE(isAddrSpec(good)) << good.toStdString();
    for (const QString& bad : {u""_s, u"a"_s, u"a@"_s, u"@b.jp"_s, u"a@@b.jp"_s, u"a b@c.jp"_s, u"<a@b.jp>"_s,
                               u"a@b..jp"_s, u"a@-b.jp"_s, u"山田@b.jp"_s, u"a@b.jp\n"_s})
        EXPECT_FALSE(isAddrSpec(bad)) << bad.toStdString();
}

TEST(MimeTest, DateIsRfc5322WithTheOffset) {
    const QDateTime at(QDate(2026, 12, 14), QTime(13, 5, 9), QTimeZone(9 * 3600));
    EXPECT_EQ(dateText(at), QByteArray("Mon, 14 Dec 2026 13:05:09 +0900"));
    const QDateTime west(QDate(2026, 1, 2), QTime(0, 0), QTimeZone(-(3 * 3600 + 1800)));
    EXPECT_EQ(dateText(west), QByteArray("Fri, 2 Jan 2026 00:00:00 -0330"));
}
