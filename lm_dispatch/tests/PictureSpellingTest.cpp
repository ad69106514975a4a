#include "lm_dispatch/tests/MailFixture.h"
#include "platform/html/HtmlUrls.h"

#include <QDir>

namespace {

// The ways HTML lets a picture's path be written, each one a browser reads as that file.
const struct {
    const char* what;
    QString (*html)(QString path);
} kSpellings[] = {
    {"decimal references",
     [](QString p) -> QString { return u"<img src=\""_s + p.replace(u'/', u"&#47;"_s) + u"\">"_s; }},
    {"hex references, unquoted",
     [](QString p) -> QString { return u"<img src="_s + p.replace(u'/', u"&#x2F;"_s) + u" alt=x>"_s; }},
    {"named references",
     [](QString p) -> QString { return u"<img src='"_s + p.replace(u'/', u"&sol;"_s) + u"'>"_s; }},
    {"file: URL with a reference",
     [](QString p) -> QString { return u"<img src=\"&#102;ile://"_s + p + u"\">"_s; }},
    {"backslashes",
     [](QString p) -> QString { return u"<img src=\""_s + p.replace(u'/', u'\\') + u"\">"_s; }},
    {"blanks around, a line break inside",
     [](QString p) -> QString {
         return u"<table><tr><TD BACKGROUND = \" "_s + p.insert(3, u'\n') + u" \">x</TD></tr></table>"_s;
     }},
    {"style url() unquoted",
     [](QString p) -> QString { return u"<div style=\"background-image:url("_s + p + u")\">x</div>"_s; }},
    {"style url() quoted by reference",
     [](QString p) -> QString {
         return u"<div style=\"background:url(&quot;"_s + p + u"&quot;) no-repeat\">x</div>"_s;
     }},
    {"style url() with CSS escapes",
     [](QString p) -> QString {
         return u"<div style='background:url("_s + p.replace(u'/', u"\\2f "_s) + u")'>x</div>"_s;
     }},
    {"srcset candidates",
     [](QString p) -> QString {
         return u"<img src=\"https://example.jp/a.png\" srcset=\"https://example.jp/a.png 1x, "_s + p +
                u" 2x,"_s + p + u" 3x\">"_s;
     }},
    {"style element",
     [](QString p) -> QString {
         return u"<style>\r\np { background: url('"_s + p + u"') }\r\n</style><p>x</p>"_s;
     }},
    {"video poster", [](QString p) -> QString { return u"<video poster=\""_s + p + u"\"></video>"_s; }},
};

class PictureSpellingTest : public MailFixture {};

}  // namespace

// However the content writes its picture's path, the picture goes embedded and no spelling of the path goes
// out.
TEST_F(PictureSpellingTest, EverySpellingOfTheContentsPictureIsEmbedded) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    const QString folder = QDir(dir.path()).dirName();  // a name no other part of a message holds
    int sent = 0;
    for (const auto& s : kSpellings) {
        mailmessage::OneMail m = row();
        m.html = m.contentHtml = u"<p>ご案内</p>"_s + s.html(logo);
        if (!send(m)) {
            ADD_FAILURE() << s.what << ": " << boxes.texts().join(u'/').toStdString();
            continue;
        }
        const QByteArray raw = peer.message(++sent);
        EXPECT_FALSE(raw.contains(folder.toUtf8())) << s.what;
        const QJsonObject msg = parsed(sent);
        EXPECT_EQ(msg[u"structure"_s].toString(),
                  u"multipart/alternative[multipart/related[text/html,image/png]]"_s)
            << s.what;
        const QString html = leaf(msg, 0)[u"text"_s].toString();
        EXPECT_FALSE(html.contains(folder)) << s.what << ": " << html.toStdString();
        const QString cid = leaf(msg, 1)[u"content_id"_s].toString();
        // Every URL but the web address is the picture's cid:.
        QStringList local;
        for (const htmlurls::Reference& r : htmlurls::references(html))
            if (!r.url.startsWith(u"https:"_s)) local << r.url;
        EXPECT_FALSE(local.isEmpty()) << s.what;
        for (const QString& url : local) EXPECT_EQ(u"cid:<"_s + url.mid(4) + u'>', u"cid:"_s + cid) << s.what;
        EXPECT_EQ(leafBytes(leaf(msg, 1)), fileBytes(logo)) << s.what;
    }
}

// However a value the merge put into the HTML (an address's, a substitution's) writes another local file, the
// message is refused naming it, and nothing goes to the server.
TEST_F(PictureSpellingTest, EverySpellingOfAFileTheMergePutThereIsRefused) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    const QString secret = png(u"secret.png"_s, Qt::green);
    for (const auto& s : kSpellings) {
        mailmessage::OneMail m = row();
        m.contentHtml = u"<img src=\""_s + logo + u"\"><p>{{会社名}}</p>"_s;
        m.html = u"<img src=\""_s + logo + u"\"><p>"_s + s.html(secret) + u"</p>"_s;
        boxes.clear();
        EXPECT_FALSE(send(m)) << s.what;
        EXPECT_EQ(lastDetailCode, u"11102"_s) << s.what;
        EXPECT_EQ(
            boxes.texts(),
            QStringList{u"ファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(secret)})
            << s.what;
        EXPECT_TRUE(peer.message(1).isEmpty()) << s.what;
    }
}

// A picture written in a tag the HTML's end cuts off cannot be rewritten where it stands: the message is
// refused rather than carry its path.
TEST_F(PictureSpellingTest, APictureThatCannotBeRewrittenInPlaceIsRefused) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    mailmessage::OneMail m = row();
    m.html = m.contentHtml = u"<img src=\""_s + logo + u"\"><p>x</p><img src=\""_s + logo;
    EXPECT_FALSE(send(m));
    EXPECT_EQ(lastDetailCode, u"11102"_s);
    EXPECT_EQ(boxes.texts(),
              QStringList{u"ファイルを埋め込めません: %1 (HTMLのこの場所は書き換えられません)"_s.arg(logo)});
    EXPECT_TRUE(peer.message(1).isEmpty());
}
