// The preview shows what the mail run sends: each address's content merged by the send's merge and
// assembled into its message, captured by the SMTP test peer and read back by a mail parser. Here, above
// both libraries, because it holds the mail preview against the sending engine.
#include "lm_mailview/tests/PreviewFixture.h"

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "lm_dispatch/SendOneMail.h"
#include "lm_merge/lm_merge.h"
#include "platform/mail/SmtpSession.h"
#include "platform/mail/testing/MailPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextDocument>

namespace {

const QString kText = u"{{姓}} {{名}} 様\r\nいつもお世話になっております。\r\n{{備考}}\r\n以上、よろしくお願いいたします。"_s;
const QString kHtml = u"<html><body><p>{{姓}} {{名}} 様</p>\r\n<p>{{備考}}</p>\r\n<p>ご案内です。</p></body></html>"_s;
const QString kSig = u"--\r\n株式会社ルマロ 営業部"_s;

class SentMailTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        ASSERT_TRUE(peer.isRunning()) << peer.startError().toStdString();
        const QString basePath = dir.filePath(u"base.mdb"_s);
        programfiles::createBaseDatabase(basePath);
        base = db::Connection(basCommon::MakeConnectString(basePath));
        smtp.setReplyTimeout(5000);
        smtp.connect(u"127.0.0.1"_s, peer.port());
    }
    void TearDown() override {
        smtp.close();
        base.close();
        PreviewFixture::TearDown();
    }

    // As the mail run sends one row: the content merged for the address by the send's merge.
    void send(int addressNo, const QVariant& text, const QVariant& html) {
        ReplaceText merge;
        mailmessage::OneMail m;
        m.stamp = u"20261214133055"_s;
        m.senderName = u"ルマロ 営業部"_s;
        m.senderAddress = u"sales@example.jp"_s;
        m.subject = u"ご案内"_s;
        m.toName = u"お客様 "_s;
        m.toAddress = u"to@example.jp"_s;
        if (!text.toString().isEmpty()) m.text = merge.lm_merge_Text(book, addressNo, text.toString());
        if (!html.toString().isEmpty()) m.html = merge.lm_merge_Html(book, addressNo, html.toString());
        m.contentHtml = html.toString();
        m.textSig = kSig;
        basSenderTools::MailLinks links{c, base, smtp};
        ASSERT_NO_THROW(basSenderTools::TransmitOneMail(links, basSenderTools::BuildOneMail(links, m)));
    }

    QJsonObject parsed(int k) {
        const QString eml = dir.filePath(u"msg-%1.eml"_s.arg(k));
        QFile f(eml);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(peer.message(k));
        f.close();
        QProcess python;
        python.start(u"/usr/bin/python3"_s, {u"-B"_s, QStringLiteral(LM_PARSE_MAIL), eml});
        python.waitForFinished(30000);
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    // The text of the message's part of that type as a reader sees it (line feeds), without the line end
    // that a message of one part ends with on the wire. Null when the message has none.
    static QString part(const QJsonObject& msg, const QString& type) {
        const bool single = !msg[u"structure"_s].toString().contains(u'[');
        for (const QJsonValue& v : msg[u"leaves"_s].toArray()) {
            const QJsonObject leaf = v.toObject();
            if (leaf[u"type"_s].toString() != type) continue;
            QString text = lf(leaf[u"text"_s].toString());
            if (single && text.endsWith(u'\n')) text.chop(1);
            return text;
        }
        return {};
    }
    static QString lf(QString s) { return s.replace(u"\r\n"_s, u"\n"_s); }
    // The page a reader shows for the HTML part, its lines ending in CR LF as on the wire.
    static QString pageText(QString html) {
        QTextDocument doc;
        doc.setHtml(html.replace(u'\n', u"\r\n"_s));
        return doc.toPlainText();
    }

    mail::testing::MailPeer peer{mail::testing::MailPeer::Kind::Smtp};
    db::Connection base;
    mail::SmtpSession smtp;
};

}  // namespace

TEST_F(SentMailTest, EachAddressPreviewEqualsTheSentParts) {
    const struct {
        const char* name;
        QVariant text;
        QVariant html;
        QString structure;
    } kinds[] = {
        {"text", kText, QVariant(), u"text/plain"_s},
        {"html", QVariant(), kHtml, u"text/html"_s},
        {"multipart", kText, kHtml, u"multipart/alternative[text/plain,text/html]"_s},
    };
    const QList<int> addresses{1, 2, 40000};
    int sent = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kinds[k].name);
        content(k + 1, kinds[k].text, kinds[k].html);
        QList<Shown> previews =
            previewEachRow(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, k + 1, u"\r\n\r\n"_s + kSig);
        ASSERT_EQ(previews.size(), addresses.size());
        for (int i = 0; i < addresses.size(); ++i) {
            SCOPED_TRACE(addresses[i]);
            send(addresses[i], kinds[k].text, kinds[k].html);
            const QJsonObject msg = parsed(++sent);
            EXPECT_EQ(msg[u"structure"_s].toString(), kinds[k].structure);
            // A content without text sends no text part; the preview shows the signature alone there.
            EXPECT_EQ(previews[i].text, kinds[k].text.isNull() ? lf(u"\r\n\r\n"_s + kSig) : part(msg, u"text/plain"_s));
            if (kinds[k].html.isNull()) continue;
            const QString html = part(msg, u"text/html"_s);
            EXPECT_EQ(lf(previews[i].workFile), html);
            EXPECT_EQ(previews[i].page, pageText(html));
        }
    }
    // What the merge gave, not the raw keywords: a line with only an empty keyword is dropped.
    content(9, kText, QVariant());
    const QList<Shown> p = previewEachRow(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 9, QString());
    EXPECT_EQ(p[0].text, u"山田 太郎 様\nいつもお世話になっております。\nメモ一行\n以上、よろしくお願いいたします。"_s);
    EXPECT_EQ(p[1].text, u"  様\nいつもお世話になっております。\n以上、よろしくお願いいたします。"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// Values that are markup, a bracket after a kanji and an entity typed as text: the preview's page and
// the sent HTML show them as written, and the text part carries them untouched.
TEST_F(SentMailTest, HostileNamesAreShownAndSentAsText) {
    const QString script = u"<img src=x onerror=alert(1)>"_s;
    address(5, u"&amp;"_s, u"《株>"_s, script);
    content(1, kText, kHtml);
    const QList<Shown> previews =
        previewEachRow(u"SELECT * FROM ADDRESS WHERE ADDRESS_NO = 5"_s, 1, u"\r\n\r\n"_s + kSig);
    ASSERT_EQ(previews.size(), 1);
    send(5, kText, kHtml);
    const QJsonObject msg = parsed(1);
    const QString html = part(msg, u"text/html"_s);
    EXPECT_TRUE(html.contains(u"<p>&amp;amp; 《株&gt; 様</p>\n<p>&lt;img src=x onerror=alert(1)&gt;</p>"_s))
        << html.toStdString();
    EXPECT_EQ(lf(previews[0].workFile), html);
    EXPECT_EQ(previews[0].page, pageText(html));
    EXPECT_TRUE(previews[0].page.contains(u"&amp; 《株> 様"_s)) << previews[0].page.toStdString();
    EXPECT_TRUE(previews[0].page.contains(script)) << previews[0].page.toStdString();
    const QString text = part(msg, u"text/plain"_s);
    EXPECT_TRUE(text.startsWith(u"&amp; 《株> 様\nいつもお世話になっております。\n"_s + script + u"\n"_s))
        << text.toStdString();
    EXPECT_EQ(previews[0].text, text);
}
