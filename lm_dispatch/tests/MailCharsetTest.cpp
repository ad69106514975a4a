#include "lm_dispatch/tests/MailFixture.h"

namespace {

class MailCharsetTest : public MailFixture {
public:
    // Every line of the k-th message as it came over the wire, CR LF taken off, within SMTP's limit.
    void expectShortLines(int k, const char* what) {
        const QList<QByteArray> lines = peer.message(k).split('\n');
        ASSERT_GT(lines.size(), 3) << what;
        for (const QByteArray& line : lines)
            EXPECT_LE(QByteArray(line).chopped(line.endsWith('\r') ? 1 : 0).size(), 998) << what << ": " << line.left(40).toHex().constData();
    }
    void expectNoDefects(const QJsonObject& msg, const char* what) {
        EXPECT_TRUE(msg[u"defects"_s].toArray().isEmpty())
            << what << ": " << QJsonDocument(msg[u"defects"_s].toArray()).toJson().toStdString();
    }
};

const QByteArray kIsoText = "text/plain;charset=\"iso-2022-jp\"";
const QByteArray kUtf8Text = "text/plain;charset=\"utf-8\"";

}  // namespace

// A name, subject or text part with a character ISO-2022-JP cannot hold (or only in NEC's row 13, which strict
// readers refuse) goes in UTF-8, whole; text that fits stays ISO-2022-JP, half-width katakana made full-width.
TEST_F(MailCharsetTest, TextsBeyondIso2022JpArriveExactly) {
    const struct {
        const char* what;
        QString name;
        QString subject;
        QString text;
        QString sig;
        bool utf8;  // the text part's charset
        // as read back where not as written: ISO-2022-JP has no half-width katakana
        QString nameSeen = {};
        QString subjectSeen = {};
        QString textSeen = {};
    } cases[] = {
        {"髙", u"髙橋 一郎 "_s, u"髙橋様へのご案内"_s, u"髙橋様\nいつもお世話になっております。"_s, {}, true},
        {"𠮷 (beyond the BMP)", u"𠮷野 花子 "_s, u"𠮷野家の件"_s, u"𠮷野様\n本日は"_s, {}, true},
        {"① (NEC row 13)", u"山田 ① "_s, u"第①回のご案内"_s, u"①から③まで"_s, {}, true},
        {"㈱ (NEC row 13)", u"㈱ルマロ "_s, u"㈱ルマロより"_s, u"㈱ルマロ\n営業部"_s, {}, true},
        {"emoji", u"山田 太郎😀 "_s, u"ご案内🎉"_s, u"楽しみです😀👍🏽\n以上"_s, {}, true},
        {"half-width kana kept in UTF-8", u"ﾀｶﾊｼ 髙 "_s, u"ｶﾀｶﾅ 髙"_s, u"ｶﾀｶﾅ 髙橋"_s, {}, true},
        {"① only in the signature", u"山田 太郎 "_s, u"ご案内"_s, u"本文"_s, u"--\n①営業部"_s, true},
        {"fits: stays ISO-2022-JP", u"高橋 ﾀﾛｳ "_s, u"ｶﾀｶﾅのご案内"_s, u"ｶﾀｶﾅ 高橋"_s, u"--\n営業部"_s, false,
         u"高橋 タロウ "_s, u"カタカナのご案内"_s, u"カタカナ 高橋"_s},
    };
    int k = 0;
    for (const auto& c : cases) {
        for (const bool html : {false, true}) {
            mailmessage::OneMail m = row();
            m.toName = c.name;
            m.subject = c.subject;
            m.text = c.text;
            m.textSig = c.sig;
            if (html) m.html = u"<p>#%RECIPT_NAME#%様</p>"_s;
            ASSERT_TRUE(send(m)) << c.what;
            const QJsonObject msg = parsed(++k);
            expectNoDefects(msg, c.what);
            EXPECT_EQ(msg[u"structure"_s].toString(),
                      html ? u"multipart/alternative[text/plain,text/html]"_s : u"text/plain"_s) << c.what;
            EXPECT_EQ(msg[u"to_names"_s].toArray().at(0).toString(),
                      (c.nameSeen.isEmpty() ? c.name : c.nameSeen) + u"様"_s) << c.what;
            EXPECT_EQ(msg[u"subject"_s].toString(), c.subjectSeen.isEmpty() ? c.subject : c.subjectSeen) << c.what;
            const QJsonObject text = leaf(msg, 0);
            EXPECT_EQ(text[u"content_type"_s].toString().toLatin1(), c.utf8 ? kUtf8Text : kIsoText) << c.what;
            EXPECT_EQ(text[u"cte"_s].toString(), c.utf8 ? u"base64"_s : u"7bit"_s) << c.what;
            const QString body = c.textSeen.isEmpty() ? c.text : c.textSeen;
            // A text mail without signature ends with a line end; a UTF-8 part is exactly what was sent, while
            // an ISO-2022-JP single part also shows the line end every message ends with.
            QString expected = c.sig.isEmpty() ? (html ? body : body + u"\n"_s) : body + u"\n\n"_s + c.sig;
            if (!c.utf8 && !html && !expected.endsWith(u'\n')) expected += u'\n';
            EXPECT_EQ(lf(text[u"text"_s].toString()), expected) << c.what;
        }
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Lines are measured in the octets written: a long line with 髙 arrives whole (UTF-8, base64); one that fits
// ISO-2022-JP but switches character sets often is broken between characters, escapes closed and reopened.
TEST_F(MailCharsetTest, EveryLineStaysWithinSmtpLimit) {
    QString withTaka;  // 760 characters, 髙 among kanji and ASCII
    for (int i = 0; i < 190; ++i) withTaka += u"髙漢a字"_s;
    QString withYen;  // 760 characters; ¥ goes as JIS X 0201 Roman, so every character costs an escape
    for (int i = 0; i < 380; ++i) withYen += u"漢¥"_s;
    const struct {
        const char* what;
        QString line;
        bool whole;  // arrives without a line break added
    } cases[] = {{"髙", withTaka, true}, {"¥ and kanji", withYen, false}};
    int k = 0;
    for (const auto& c : cases) {
        mailmessage::OneMail m = row();
        m.toName = u"髙橋 一郎 "_s;
        m.subject = c.line.left(200);
        m.text = u"冒頭\n"_s + c.line + u"\n末尾"_s;
        ASSERT_TRUE(send(m)) << c.what;
        expectShortLines(++k, c.what);
        const QJsonObject msg = parsed(k);
        expectNoDefects(msg, c.what);
        EXPECT_EQ(msg[u"subject"_s].toString(), c.line.left(200)) << c.what;
        EXPECT_EQ(msg[u"to_names"_s].toArray().at(0).toString(), m.toName + u"様"_s) << c.what;
        const QString text = lf(leaf(msg, 0)[u"text"_s].toString());
        const QStringList lines = text.split(u'\n');
        ASSERT_GE(lines.size(), 4) << c.what;
        EXPECT_EQ(lines.first(), u"冒頭"_s) << c.what;
        EXPECT_EQ(lines.size() == 4, c.whole) << c.what;
        EXPECT_EQ(lines.mid(1, lines.size() - 3).join(QString()), c.line) << c.what;
        EXPECT_EQ(lines.at(lines.size() - 2), u"末尾"_s) << c.what;
    }
}

// A NUL in address data (the name, the merged text or HTML) is dropped; the rest of the message goes as usual.
TEST_F(MailCharsetTest, NulFromAddressDataIsDropped) {
    for (const bool html : {false, true}) {
        mailmessage::OneMail m = row();
        m.toName = u"山田\u0000太郎 "_s;
        m.text = u"山田\u0000様\n本文\u0000"_s;
        if (html) m.html = u"<p>#%RECIPT_NAME#%\u0000様</p>"_s;
        ASSERT_TRUE(send(m)) << lastDetailCode.toStdString();
    }
    for (int k : {1, 2}) {
        EXPECT_FALSE(peer.message(k).contains('\0'));
        const QJsonObject msg = parsed(k);
        expectNoDefects(msg, "NUL");
        EXPECT_EQ(msg[u"to_names"_s].toArray().at(0).toString(), u"山田太郎 様"_s);
        EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), k == 1 ? u"山田様\n本文\n"_s : u"山田様\n本文"_s);
    }
    EXPECT_EQ(lf(leaf(parsed(2), 1)[u"text"_s].toString()), u"<p>山田太郎 様</p>"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
}
