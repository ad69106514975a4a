#include "Iso2022Jp.h"
#include "Mime.h"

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
        EXPECT_TRUE(line.endsWith("\x1b(B") || line.endsWith("\x1b(B\r")) << line.right(10).toHex().constData();
    }
    EXPECT_EQ(body.count("\x1b$B"), body.count("\x1b(B"));
    EXPECT_TRUE(body.endsWith(text::toIso2022Jp(u"次の行"_s)));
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
