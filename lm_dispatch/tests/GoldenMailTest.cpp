/*
 * Golden tests for outgoing mails: each test fills a mail row from row(), sends it through the
 * fixture, and checks parsed(n), the JSON reading of the n-th message sent in that test. The
 * checks cover the part structure, each leaf's content type and transfer encoding, and its text
 * compared after lf(). kText and kTextSeen give the text as sent and as read back. htmlBody() and
 * filled() give the HTML before and after its keywords are replaced.
 */
#include "lm_dispatch/tests/MailFixture.h"

#include <QRegularExpression>

namespace {

const QString kText = u"山田様\nいつもお世話になっております。ｶﾀｶﾅも全角で届きます。\n記号 ～ も。"_s;
// Half-width katakana arrive full-width; CP932's "～" is JIS X 0208's wave dash, which Python reads as "〜".
const QString kTextSeen = u"山田様\nいつもお世話になっております。カタカナも全角で届きます。\n記号 〜 も。"_s;
// Tests expect the signature after the text, separated by a blank line ("\n\n"), and only in text
// parts.
const QString kSig = u"--\n株式会社ルマロ 営業部"_s;

// A long line (soft breaks), a keyword-filled placeholder, and characters that need quoting in QP.
QString htmlBody(const QString& images = {}) {
    // Inserted images go just before the last paragraph, so expected pages built with the same
    // images argument line up with the sent one.
    return u"<html><body><p>#%RECIPT_NAME#%様 (#%RECIPT_ADDRESS#%)</p>\n"_s
           u"<p>本日は新製品発表会のご案内です。会場は東京都千代田区丸の内一丁目、時間は午後二時からです。ご来場をお待ちしております。</p>\n"_s
           u"<a href=\"https://enq.example.jp/?u=#%USERID#%&d=#%DIS_CODE#%&e=#%ENQ_NAME#%&r=#%RETURN_URL#%\">回答する</a>\n"_s
           + images + u"<p>a=b \tend </p></body></html>"_s;
}

// The values the tests expect the send to put in place of each keyword. The name keeps its
// trailing space, so "#%RECIPT_NAME#%様" becomes "山田 太郎 様". The subject's half-width katakana stays
// half-width here, unlike in kTextSeen.
QString filled(const QString& html) {
    QString out = html;
    out.replace(u"#%RECIPT_NAME#%"_s, u"山田 太郎 "_s);
    out.replace(u"#%RECIPT_ADDRESS#%"_s, u"taro@example.jp"_s);
    out.replace(u"#%USERID#%"_s, u"lumaro01"_s);
    out.replace(u"#%DIS_CODE#%"_s, u"20261214133055"_s);
    out.replace(u"#%ENQ_NAME#%"_s, u"【ご案内】ﾙﾏﾛ新製品発表会のお知らせ（第２回）"_s);
    out.replace(u"#%RETURN_URL#%"_s, u"https://example.jp/thanks?a=1&b=2"_s);
    return out;
}

// An empty subclass, so these tests are grouped under their own name with the MailFixture setup.
class GoldenMailTest : public MailFixture {};

}  // namespace

TEST_F(GoldenMailTest, TextOnly) {
    mailmessage::OneMail m = row();
    m.text = kText;
    // The same row is sent twice, the second time with a signature, so parsed(1) and parsed(2)
    // differ only by it.
    ASSERT_TRUE(send(m));
    m.textSig = kSig;
    ASSERT_TRUE(send(m));
    EXPECT_EQ(lastDetailCode, u"0"_s);

    const QJsonObject plain = parsed(1);
    expectEnvelope(plain);
    EXPECT_EQ(plain[u"structure"_s].toString(), u"text/plain"_s);
    EXPECT_EQ(leaf(plain, 0)[u"content_type"_s].toString(), u"text/plain;charset=\"iso-2022-jp\""_s);
    EXPECT_EQ(lf(leaf(plain, 0)[u"text"_s].toString()), kTextSeen + u"\n"_s);  // ends with CR LF, nothing more

    const QJsonObject signedMail = parsed(2);
    // ends with the signature (and the line end every message ends with on the wire)
    EXPECT_EQ(lf(leaf(signedMail, 0)[u"text"_s].toString()), kTextSeen + u"\n\n"_s + kSig + u"\n"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(GoldenMailTest, TextWithAttachments) {
    QByteArray binary;
    // Since 7 and 256 share no factor, every 256 bytes cover each byte value once, including NUL,
    // CR and LF, so the base64 round trip sees all of them.
    for (int i = 0; i < 5000; ++i) binary.append(static_cast<char>((i * 7) % 256));
    const QString pdf = writeFile(u"catalog.pdf"_s, "%PDF-1.4\n" + binary);
    const QString quote = writeFile(u"見積書 (2026).txt"_s, QByteArray("\x8c\xa9\x90\xcf\x8f\x91\r\n"));
    // Added with SEQNO 2 before SEQNO 1, so leaf order in the message shows sorting by SEQNO
    // rather than by insertion.
    addAttachment(7, 2, quote);
    addAttachment(7, 1, pdf);
    mailmessage::OneMail m = row();
    m.text = kText;
    m.textSig = kSig;
    m.attachNo = 7;
    ASSERT_TRUE(send(m));

    const QJsonObject msg = parsed(1);
    expectEnvelope(msg);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/mixed[text/plain,application/pdf,text/plain]"_s);
    EXPECT_EQ(leaf(msg, 0)[u"cte"_s].toString(), u"7bit"_s);
    // Inside a multipart the text part has no final "\n": the line end before the boundary belongs
    // to the boundary.
    EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), kTextSeen + u"\n\n"_s + kSig);
    const struct {
        int leaf;
        QString name;
        QString path;
    } files[] = {{1, u"catalog.pdf"_s, pdf}, {2, u"見積書 (2026).txt"_s, quote}};  // in SEQNO order
    for (const auto& f : files) {
        const QJsonObject l = leaf(msg, f.leaf);
        EXPECT_EQ(l[u"filename"_s].toString(), f.name);
        EXPECT_EQ(l[u"cte"_s].toString(), u"base64"_s);
        EXPECT_TRUE(l[u"content_type"_s].toString().contains(u"charset=\"Shift_Jis\""_s));
        EXPECT_EQ(leafBytes(l), fileBytes(f.path)) << f.name.toStdString();
    }
}

TEST_F(GoldenMailTest, HtmlOnly) {
    mailmessage::OneMail m = row();
    m.html = htmlBody();
    m.contentHtml = m.html;
    // The expected HTML at the check below has no signature, so an HTML-only mail drops textSig.
    m.textSig = kSig;  // goes only into a text part
    ASSERT_TRUE(send(m));

    const QJsonObject msg = parsed(1);
    expectEnvelope(msg);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"text/html"_s);
    const QJsonObject html = leaf(msg, 0);
    EXPECT_EQ(html[u"content_type"_s].toString(), u"text/html;charset=\"Shift_JIS\""_s);
    EXPECT_EQ(html[u"cte"_s].toString(), u"quoted-printable"_s);
    EXPECT_EQ(lf(html[u"text"_s].toString()), filled(htmlBody()) + u"\n"_s);
    // Splitting on LF leaves each line's CR, so 77 allows 76 characters plus CR.
    for (const QByteArray& line : peer.message(1).split('\n'))  // headers folded, quoted-printable soft breaks
        EXPECT_LE(line.size(), 77) << line.constData();
}

TEST_F(GoldenMailTest, HtmlWithText) {
    mailmessage::OneMail m = row();
    m.text = kText;
    m.textSig = kSig;
    m.html = htmlBody();
    m.contentHtml = m.html;
    ASSERT_TRUE(send(m));

    const QJsonObject msg = parsed(1);
    expectEnvelope(msg);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[text/plain,text/html]"_s);
    EXPECT_EQ(leaf(msg, 0)[u"content_type"_s].toString(), u"text/plain;charset=\"iso-2022-jp\""_s);
    EXPECT_EQ(leaf(msg, 0)[u"cte"_s].toString(), u"7bit"_s);
    EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), kTextSeen + u"\n\n"_s + kSig);
    EXPECT_EQ(lf(leaf(msg, 1)[u"text"_s].toString()), filled(htmlBody()));
    // Checks the raw header, not only the parsed structure.
    EXPECT_TRUE(peer.message(1).contains("Content-Type: multipart/alternative;"));
}

// Every cid: of the HTML names exactly one image part, whose bytes are the file's; the Content-IDs are
// message ids (digits at the sender's domain), "cid:" takes them without the angle brackets.
static void expectImagesResolve(const QJsonObject& msg, const QString& htmlText, const QStringList& files) {
    // An id ends at a double or single quote, a space or ">", whichever comes first.
    static const QRegularExpression cid(uR"(cid:([^"' >]+))"_s);
    static const QRegularExpression messageId(uR"(^[0-9]+@example\.jp\z)"_s);
    QStringList seen;
    for (auto it = cid.globalMatch(htmlText); it.hasNext();) seen << it.next().captured(1);
    // The red image is referenced twice but is one part. Ids stay in order of first appearance and
    // are paired with files by index, so callers must list files in that order.
    seen.removeDuplicates();
    ASSERT_EQ(seen.size(), files.size());
    for (const QString& id : seen) EXPECT_TRUE(messageId.match(id).hasMatch()) << id.toStdString();
    const QJsonArray leaves = msg[u"leaves"_s].toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        int matches = 0;
        for (const QJsonValue& v : leaves) {
            const QJsonObject l = v.toObject();
            // Content-ID headers carry the angle brackets that "cid:" references leave out.
            if (l[u"content_id"_s].toString() != u"<"_s + seen.at(i) + u">"_s) continue;
            ++matches;
            EXPECT_EQ(MailFixture::leafBytes(l), MailFixture::fileBytes(files.at(i)));
            EXPECT_EQ(l[u"type"_s].toString(), u"image/png"_s);
        }
        EXPECT_EQ(matches, 1) << seen.at(i).toStdString();
    }
}

TEST_F(GoldenMailTest, HtmlWithImages) {
    const QString red = png(u"red.png"_s, Qt::red);
    const QString blue = png(u"青 画像.png"_s, Qt::blue);
    // The red image is named twice (once as a file URL) and goes once; the blue one is a background.
    const QString images = u"<img src=\""_s + red + u"\"><img SRC='"_s
                           + QUrl::fromLocalFile(red).toString(QUrl::FullyEncoded) + u"'>\n<table background=\""_s
                           + blue + u"\"></table>\n"_s;
    mailmessage::OneMail m = row();
    m.html = htmlBody(images);
    m.contentHtml = m.html;
    ASSERT_TRUE(send(m));

    const QJsonObject msg = parsed(1);
    expectEnvelope(msg);
    // The related part is wrapped in multipart/alternative even with no text part.
    EXPECT_EQ(msg[u"structure"_s].toString(),
              u"multipart/alternative[multipart/related[text/html,image/png,image/png]]"_s);
    const QString html = leaf(msg, 0)[u"text"_s].toString();
    EXPECT_FALSE(html.contains(red));
    EXPECT_FALSE(html.contains(blue));
    expectImagesResolve(msg, html, {red, blue});
    // Leaf 2 is the second image, the blue one, since the red one is first in the HTML.
    EXPECT_EQ(leaf(msg, 2)[u"filename"_s].toString(), u"青 画像.png"_s);
}

TEST_F(GoldenMailTest, HtmlWithTextImagesAndAttachments) {
    const QString red = png(u"red.png"_s, Qt::red);
    addAttachment(3, 1, writeFile(u"notes.txt"_s, "not sent with HTML"));
    mailmessage::OneMail m = row();
    m.text = kText;
    m.html = htmlBody(u"<img src=\""_s + red + u"\">"_s);
    m.contentHtml = m.html;
    m.attachNo = 3;  // HTML mails carry no attachment files
    ASSERT_TRUE(send(m));

    const QJsonObject msg = parsed(1);
    expectEnvelope(msg);
    // No leaf for notes.txt: the attachment set by attachNo is not sent.
    EXPECT_EQ(msg[u"structure"_s].toString(),
              u"multipart/alternative[text/plain,multipart/related[text/html,image/png]]"_s);
    // No signature is set here, and the part ends at the boundary, so the text is kTextSeen with
    // no line end added.
    EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), kTextSeen);
    const QString html = leaf(msg, 1)[u"text"_s].toString();
    expectImagesResolve(msg, html, {red});
    // mid(1).chopped(1) strips the angle brackets, rebuilding the page as sent with the image's
    // path replaced by its cid.
    EXPECT_EQ(lf(html), filled(htmlBody(u"<img src=\"cid:"_s + leaf(msg, 2)[u"content_id"_s].toString().mid(1).chopped(1)
                                        + u"\">"_s)));
}

// Names and subjects that ISO-2022-JP cannot hold arrive whole (as UTF-8 words); so do emoji in the HTML.
TEST_F(GoldenMailTest, HeadersBeyondIso2022JpArriveWhole) {
    mailmessage::OneMail m = row();
    m.toName = u"髙橋 一郎 "_s;
    m.subject = u"髙島屋の件①"_s;
    m.html = u"<p>#%RECIPT_NAME#%様 😀</p>"_s;
    ASSERT_TRUE(send(m));
    const QJsonObject msg = parsed(1);
    // The header name gets "様" appended after the name's own trailing space.
    EXPECT_EQ(msg[u"to_names"_s].toArray().at(0).toString(), u"髙橋 一郎 様"_s);
    EXPECT_EQ(msg[u"subject"_s].toString(), u"髙島屋の件①"_s);
    // The emoji, which Shift_JIS cannot hold, becomes a numeric character reference: U+1F600 is
    // 128512 in decimal.
    EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), u"<p>髙橋 一郎 様 &#128512;</p>\n"_s);
}

// The content's last line break (which the merge leaves out) stays the HTML part's, in a multipart mail as in
// a single part: the line break before a boundary is the boundary's own.
TEST_F(GoldenMailTest, TheHtmlPartKeepsTheContentsLastLineBreak) {
    const QString red = png(u"red.png"_s, Qt::red);
    // Counts messages across all four sends, so each parsed(n) reads the mail just sent.
    int sent = 0;
    for (const bool withText : {false, true}) {
        for (const bool withImage : {false, true}) {
            mailmessage::OneMail m = row();
            if (withText) m.text = kText;
            m.contentHtml = u"<HTML><BODY><P>ご案内</P>"_s + (withImage ? u"<IMG SRC=\""_s + red + u"\">"_s : QString()) +
                            u"</BODY></HTML>\r\n"_s;
            // Mirrors the merge, which drops the content's final CR LF.
            m.html = m.contentHtml.chopped(2);  // as merged
            ASSERT_TRUE(send(m));
            const QJsonObject msg = parsed(++sent);
            // With a text part the HTML is the second leaf; alone, or first inside
            // multipart/related, it is leaf 0.
            const QString html = lf(leaf(msg, withText ? 1 : 0)[u"text"_s].toString());
            EXPECT_TRUE(html.endsWith(u"</BODY></HTML>\n"_s)) << withText << withImage << html.toStdString();
            EXPECT_FALSE(html.endsWith(u"\n\n"_s)) << withText << withImage;
        }
    }
}
