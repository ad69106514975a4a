/*
 * Builds a table of ways HTML can spell a local picture's path, then sends rows through
 * MailFixture and checks the outcome. For the content's own picture, each spelling must come out
 * as one embedded image/png part referenced by cid:, with no trace of the path left. For a file
 * that only the merge put there, each spelling must be refused with detail code 11102 and a
 * message naming the file, and nothing may reach the server. Further cases cover a tag cut off by
 * the end of the HTML, one picture used both inside and beside a conditional comment, and paths
 * that belong to other machines.
 */
#include "lm_dispatch/tests/MailFixture.h"
#include "platform/html/HtmlUrls.h"

#include <QDir>

#include <unistd.h>

namespace {

// The ways HTML lets a picture's path be written, each one a browser reads as that file.
const struct {
    // The label streamed after each failed expectation, so a failure names the spelling that
    // caused it.
    const char* what;
    // Takes the path by value, so the replace and insert calls in the lambdas change a copy and
    // never the caller's path.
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
         // Puts a line break after the path's third character, e.g. "/tmp/a.png" becomes "/tm", a
         // newline, then "p/a.png", with blanks between the quotes and the path.
         return u"<table><tr><TD BACKGROUND = \" "_s + p.insert(3, u'\n') + u" \">x</TD></tr></table>"_s;
     }},
    {"style url() unquoted",
     [](QString p) -> QString { return u"<div style=\"background-image:url("_s + p + u")\">x</div>"_s; }},
    {"style url() quoted by reference",
     [](QString p) -> QString {
         // The quotes inside url() are written as &quot;, so they only exist once the attribute's
         // entities are decoded.
         return u"<div style=\"background:url(&quot;"_s + p + u"&quot;) no-repeat\">x</div>"_s;
     }},
    {"style url() with CSS escapes",
     [](QString p) -> QString {
         // Each '/' becomes the CSS hex escape \2f, which ends at the blank that follows it.
         return u"<div style='background:url("_s + p.replace(u'/', u"\\2f "_s) + u")'>x</div>"_s;
     }},
    {"srcset candidates",
     [](QString p) -> QString {
         // The path appears as the 2x candidate and again as the 3x candidate, the second time
         // with no blank after the comma.
         return u"<img src=\"https://example.jp/a.png\" srcset=\"https://example.jp/a.png 1x, "_s + p +
                u" 2x,"_s + p + u" 3x\">"_s;
     }},
    {"style element",
     [](QString p) -> QString {
         // CRLF line ends inside the style element.
         return u"<style>\r\np { background: url('"_s + p + u"') }\r\n</style><p>x</p>"_s;
     }},
    {"video poster", [](QString p) -> QString { return u"<video poster=\""_s + p + u"\"></video>"_s; }},
    // file: URLs that name this machine by a host
    {"file: URL to 127.0.0.1", [](QString p) -> QString { return u"<img src=\"file://127.0.0.1"_s + p + u"\">"_s; }},
    {"file: URL to [::1]", [](QString p) -> QString { return u"<img src=\"file://[::1]"_s + p + u"\">"_s; }},
    {"file: URL to localhost.", [](QString p) -> QString { return u"<img src=\"file://localhost."_s + p + u"\">"_s; }},
    {"file: URL to this machine's name",
     [](QString p) -> QString {
         // The buffer is zeroed and gethostname is given one byte less than its size, so the name
         // always stays null-terminated even if it is truncated.
         char own[256] = {};
         ::gethostname(own, sizeof own - 1);
         // The host is this machine's own name, so the URL still names a local file.
         return u"<img src=\"file://"_s + QString::fromLocal8Bit(own) + p + u"\">"_s;
     }},
    // what Outlook reads in a conditional comment
    {"VML fill in a conditional comment",
     [](QString p) -> QString {
         // Everything here sits inside an HTML comment, so a reader that skips comments would
         // never see this path.
         return u"<!--[if gte mso 9]><v:rect style=\"width:600px;height:90px\"><v:fill type=\"tile\" src=\""_s + p +
                u"\" color=\"#fff\"/></v:rect><![endif]-->"_s;
     }},
    {"VML image in a conditional comment",
     [](QString p) -> QString { return u"<!--[if mso]>\r\n<v:image src='"_s + p + u"'/>\r\n<![endif]-->"_s; }},
    {"img in a conditional comment",
     [](QString p) -> QString { return u"<!--[if mso]><img src="_s + p.replace(u'/', u"&#47;"_s) + u"><![endif]-->"_s; }},
    // the other places a path is read
    {"SVG fill", [](QString p) -> QString { return u"<svg><rect fill=\"url("_s + p + u")\"/></svg>"_s; }},
    {"SVG stroke, filter, mask, clip-path, marker",
     [](QString p) -> QString {
         return u"<svg><path stroke=\"url("_s + p + u")\" filter=\"url("_s + p + u")\" mask='url("_s + p +
                u")' clip-path=\"url("_s + p + u")\" marker-end=\"url("_s + p + u")\"/></svg>"_s;
     }},
    {"meta refresh", [](QString p) -> QString { return u"<meta http-equiv=\"refresh\" content=\"0; url=file://"_s + p + u"\">"_s; }},
    {"noembed", [](QString p) -> QString { return u"<noembed><img src=\""_s + p + u"\"></noembed>"_s; }},
    {"noframes", [](QString p) -> QString { return u"<noframes><p style=\"background:url("_s + p + u")\">x</noframes>"_s; }},
    {"iframe srcdoc",
     [](QString p) -> QString { return u"<iframe srcdoc=\"<p>x</p><img src=&quot;"_s + p + u"&quot;>\"></iframe>"_s; }},
    {"xml-stylesheet", [](QString p) -> QString { return u"<?xml-stylesheet type=\"text/css\" href=\""_s + p + u"\"?>"_s; }},
    {"SVG cursor",
     [](QString p) -> QString { return u"<svg><rect width=\"9\" height=\"9\" cursor=\"url("_s + p + u"), auto\"/></svg>"_s; }},
    {"preloaded picture candidates",
     [](QString p) -> QString { return u"<link rel=\"preload\" as=\"image\" imagesrcset=\""_s + p + u" 2x\">"_s; }},
    {"IE's picture filter",
     [](QString p) -> QString {
         return u"<div style=\"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='"_s + p +
                u"', sizingMethod='scale')\">x</div>"_s;
     }},
    {"IE's picture filter in -ms-filter",
     [](QString p) -> QString {
         return u"<style>div { -ms-filter: \"progid:DXImageTransform.Microsoft.AlphaImageLoader(src="_s + p +
                u")\" }</style><div>x</div>"_s;
     }},
    {"img in an option",
     [](QString p) -> QString { return u"<select><option>一<img src=\""_s + p + u"\"></option></select>"_s; }},
    {"conditional comment without its blank",
     [](QString p) -> QString { return u"<!--[if!mso]><img src=\""_s + p + u"\"><![endif]-->"_s; }},
    // what SVG's animations give a picture's href in turn
    {"SVG set of an image's href",
     [](QString p) -> QString {
         return u"<svg><image href=\"https://example.jp/a.png\" width=\"9\" height=\"9\"><set attributeName=\"href\" to=\""_s +
                p + u"\" begin=\"1s\"/></image></svg>"_s;
     }},
    {"SVG animate of an image's xlink:href",
     [](QString p) -> QString {
         return u"<svg><image xlink:href=\"https://example.jp/a.png\"><animate attributeName=\"xlink:href\" "
                u"values=\"https://example.jp/b.png; "_s +
                p + u"\" dur=\"2s\"/></image></svg>"_s;
     }},
};

// Empty subclass: the tests get their own suite name and reuse MailFixture's setup unchanged.
class PictureSpellingTest : public MailFixture {};

}  // namespace

// However the content writes its picture's path, the picture goes embedded and no spelling of the path goes
// out.
TEST_F(PictureSpellingTest, EverySpellingOfTheContentsPictureIsEmbedded) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    // Checks look for this folder's name rather than the full path, because most spellings rewrite
    // the slashes but leave a single path segment as it is.
    const QString folder = QDir(dir.path()).dirName();  // a name no other part of a message holds
    // Counts successful sends only, so it stays the 1-based index of the peer's latest message
    // even when a spelling fails.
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
        // One HTML leaf and one PNG leaf under related: the picture is a single embedded part, not
        // a link.
        EXPECT_EQ(msg[u"structure"_s].toString(),
                  u"multipart/alternative[multipart/related[text/html,image/png]]"_s)
            << s.what;
        const QString html = leaf(msg, 0)[u"text"_s].toString();
        EXPECT_FALSE(html.contains(folder)) << s.what << ": " << html.toStdString();
        // Leaf 1 is the PNG; its content_id is carried with angle brackets.
        const QString cid = leaf(msg, 1)[u"content_id"_s].toString();
        // Every URL but the web address is the picture's cid:.
        QStringList local;
        for (const htmlurls::Reference& r : htmlurls::references(html))
            if (!r.url.startsWith(u"https:"_s)) local << r.url;
        EXPECT_FALSE(local.isEmpty()) << s.what;
        // Rewrites each reference into header form before comparing, e.g. "cid:abc" becomes
        // "cid:<abc>", which must equal "cid:" plus a content_id of "<abc>".
        for (const QString& url : local) EXPECT_EQ(u"cid:<"_s + url.mid(4) + u'>', u"cid:"_s + cid) << s.what;
        // The embedded part must hold the file's exact bytes.
        EXPECT_EQ(leafBytes(leaf(msg, 1)), fileBytes(logo)) << s.what;
    }
}

// However a value the merge put into the HTML (an address's, a substitution's) writes another local file, the
// message is refused naming it, and nothing goes to the server.
TEST_F(PictureSpellingTest, EverySpellingOfAFileTheMergePutThereIsRefused) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    // A second, real file, so the refusal concerns where its path came from and not a file that
    // cannot be read.
    const QString secret = png(u"secret.png"_s, Qt::green);
    for (const auto& s : kSpellings) {
        mailmessage::OneMail m = row();
        // The content before merging: only the logo and a placeholder. Comparing it with html
        // below is what separates the content's own files from the merge's.
        m.contentHtml = u"<img src=\""_s + logo + u"\"><p>{{会社名}}</p>"_s;
        // The merged HTML, where the placeholder's value brought in the secret file in this
        // spelling.
        m.html = u"<img src=\""_s + logo + u"\"><p>"_s + s.html(secret) + u"</p>"_s;
        // Cleared for each spelling so that only this send's messages are compared.
        boxes.clear();
        EXPECT_FALSE(send(m)) << s.what;
        EXPECT_EQ(lastDetailCode, u"11102"_s) << s.what;
        EXPECT_EQ(
            boxes.texts(),
            QStringList{u"ファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(secret)})
            << s.what;
        // Message 1 stays empty across every spelling, which means no send in the loop reached the
        // server.
        EXPECT_TRUE(peer.message(1).isEmpty()) << s.what;
    }
}

// A picture written in a tag the HTML's end cuts off cannot be rewritten where it stands: the message is
// refused rather than carry its path.
TEST_F(PictureSpellingTest, APictureThatCannotBeRewrittenInPlaceIsRefused) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    mailmessage::OneMail m = row();
    // The second img tag ends inside its src value, so there is no closing quote or '>' around
    // which a cid: could be written.
    m.html = m.contentHtml = u"<img src=\""_s + logo + u"\"><p>x</p><img src=\""_s + logo;
    EXPECT_FALSE(send(m));
    EXPECT_EQ(lastDetailCode, u"11102"_s);
    EXPECT_EQ(boxes.texts(),
              QStringList{u"ファイルを埋め込めません: %1 (HTMLのこの場所は書き換えられません)"_s.arg(logo)});
    EXPECT_TRUE(peer.message(1).isEmpty());
}

// The content's picture written both beside a conditional comment and inside it is one part, one cid: in both
// places.
TEST_F(PictureSpellingTest, APictureInAndBesideAConditionalCommentIsOnePart) {
    const QString bg = png(u"bg.png"_s, Qt::blue);
    mailmessage::OneMail m = row();
    m.html = m.contentHtml = u"<table><tr><td background=\""_s + bg +
                             u"\"><!--[if gte mso 9]><v:rect><v:fill type=\"tile\" src=\""_s + bg +
                             u"\"/></v:rect><![endif]--><p>x</p></td></tr></table>"_s;
    ASSERT_TRUE(send(m)) << boxes.texts().join(u'/').toStdString();
    const QJsonObject msg = parsed(1);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[multipart/related[text/html,image/png]]"_s);
    const QString html = leaf(msg, 0)[u"text"_s].toString();
    const QString cid = leaf(msg, 1)[u"content_id"_s].toString();
    // Strips the angle brackets from the header, e.g. "<abc>" becomes "abc", and expects both the
    // td background and the VML fill to point at that one part.
    EXPECT_EQ(html.count(u"cid:"_s + cid.mid(1).chopped(1)), 2) << html.toStdString();
    EXPECT_FALSE(html.contains(bg));
}

// A path of another machine, a Windows or a UNC path is refused in the content and in what the merge put
// there, naming it; nothing goes to the server.
TEST_F(PictureSpellingTest, PathsOfOtherMachinesAreRefused) {
    const QString logo = png(u"logo.png"_s, Qt::red);
    // A file URL naming another host, a UNC path, a Windows drive path, and a file URL with a
    // drive letter.
    const QString others[] = {u"file://fileserver/share/logo.png"_s, u"\\\\fileserver\\share\\logo.png"_s,
                              u"C:\\Users\\sato\\Pictures\\logo.png"_s, u"file:///D:/logo.png"_s};
    for (const QString& other : others) {
        // Each path is tried once in the content itself and once only in what the merge added;
        // both must give the same refusal.
        for (const bool merged : {false, true}) {
            mailmessage::OneMail m = row();
            m.contentHtml = u"<img src=\""_s + logo + u"\"><p>{{会社名}}</p>"_s;
            m.html = u"<img src=\""_s + logo + u"\"><p><img src=\""_s + other + u"\"></p>"_s;
            // With contentHtml equal to html, the other machine's path counts as part of the
            // content rather than something the merge put there.
            if (!merged) m.contentHtml = m.html;
            boxes.clear();
            EXPECT_FALSE(send(m)) << other.toStdString();
            EXPECT_EQ(lastDetailCode, u"11102"_s);
            // Unlike a merged local file, the message names the path as not being a file on this
            // computer.
            EXPECT_EQ(boxes.texts(),
                      QStringList{u"ファイルを読み込めません: %1 (このコンピューターのファイルではありません)"_s.arg(other)});
            EXPECT_TRUE(peer.message(1).isEmpty());
        }
    }
}
