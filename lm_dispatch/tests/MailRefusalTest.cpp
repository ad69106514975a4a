#include "addressbook/NamedFile.h"
#include "lm_dispatch/tests/MailFixture.h"
#include "platform/db/testing/HeldLocks.h"

#include <unistd.h>

namespace {

class MailRefusalTest : public MailFixture {
public:
    // Sends m and expects it refused with number, one message box, and nothing handed to the server.
    void expectRefused(const mailmessage::OneMail& m, int number, const char* what) {
        boxes.clear();
        EXPECT_FALSE(send(m)) << what;
        EXPECT_EQ(lastDetailCode, QString::number(number)) << what;
        EXPECT_EQ(boxes.shown().size(), 1) << what;
        EXPECT_TRUE(peer.message(1).isEmpty()) << what;
    }
};

}  // namespace

// A value with a line break could add headers or recipients; an address that is none fails the row.
TEST_F(MailRefusalTest, HeaderValuesWithLineBreaksAndBadAddressesAreRefused) {
    const struct {
        const char* what;
        void (*change)(mailmessage::OneMail&);
        int number;
    } cases[] = {
        {"name with LF", [](mailmessage::OneMail& m) { m.toName = u"山田\nBcc: x@example.jp "_s; }, 12021},
        {"name with CR", [](mailmessage::OneMail& m) { m.toName = u"山田\r "_s; }, 12021},
        {"address with LF", [](mailmessage::OneMail& m) { m.toAddress = u"taro@example.jp\nBcc: x@example.jp"_s; }, 12021},
        {"no domain", [](mailmessage::OneMail& m) { m.toAddress = u"taro@"_s; }, 12021},
        {"two ats", [](mailmessage::OneMail& m) { m.toAddress = u"taro@@example.jp"_s; }, 12021},
        {"blank", [](mailmessage::OneMail& m) { m.toAddress = u"taro yamada@example.jp"_s; }, 12021},
        {"angle", [](mailmessage::OneMail& m) { m.toAddress = u"<taro@example.jp>"_s; }, 12021},
        {"subject with LF", [](mailmessage::OneMail& m) { m.subject = u"ご案内\nBcc: x@example.jp"_s; }, 11100},
        {"sender with CR", [](mailmessage::OneMail& m) { m.senderName = u"ルマロ\r"_s; }, 11100},
    };
    for (const auto& c : cases) {
        for (const bool html : {false, true}) {
            mailmessage::OneMail m = row();
            m.text = u"本文"_s;
            if (html) m.html = u"<p>本文</p>"_s;
            c.change(m);
            expectRefused(m, c.number, c.what);
        }
    }
    // Addresses some carriers hand out (dots anywhere in the local part) still go.
    mailmessage::OneMail m = row();
    m.text = u"本文"_s;
    m.toAddress = u"taro..yamada.@docomo.ne.jp"_s;
    EXPECT_TRUE(send(m));
    EXPECT_EQ(lastDetailCode, u"0"_s);
}

// Address data merged into the HTML can name a local file, by path or file: URL: it is never read, and its path
// never goes out: the message is refused naming it. The recipient's name and address placed by the
// placeholders cannot add markup.
TEST_F(MailRefusalTest, AddressValuesNeverMakeTheProgramSendALocalFileOrItsPath) {
    const QString secret = png(u"secret.png"_s, Qt::green);
    const QString shown = png(u"logo.png"_s, Qt::red);
    mailmessage::OneMail m = row();
    m.contentHtml = u"<p>{{会社名}}</p><img src=\""_s + shown + u"\"><p>#%RECIPT_NAME#%</p>"_s;
    m.toName = u"<b>山田</b> & \"太郎\" "_s;
    // the keyword became an image tag naming another file
    for (const QString& named : {secret, QUrl::fromLocalFile(secret).toString()}) {
        m.html = u"<p><img src=\""_s + named + u"\"></p><img src=\""_s + shown + u"\"><p>#%RECIPT_NAME#%</p>"_s;
        expectRefused(m, 11102, "a file the merge named");
        EXPECT_EQ(boxes.texts(), QStringList{u"ファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(secret)});
    }

    // Naming the content's own picture, another way, it is that picture.
    m.html = u"<p><img src=\"file://"_s + shown + u"\"></p><img src=\""_s + shown + u"\"><p>#%RECIPT_NAME#%</p>"_s;
    ASSERT_TRUE(send(m));
    const QJsonObject msg = parsed(1);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[multipart/related[text/html,image/png]]"_s);
    const QString html = leaf(msg, 0)[u"text"_s].toString();
    EXPECT_FALSE(html.contains(shown));
    EXPECT_EQ(html.count(u"cid:"_s), 2);
    EXPECT_EQ(leafBytes(leaf(msg, 1)), fileBytes(shown));
    EXPECT_TRUE(html.contains(u"<p>&lt;b&gt;山田&lt;/b&gt; &amp; &quot;太郎&quot; </p>"_s));
}

// A picture that is missing, a folder, no image or no file of this machine (another host's file: URL, a Windows
// or a UNC path) fails the message naming it and why; what is no file (a web address, cid:, a relative URL, a
// Windows path in the text) stays as written, and such a message goes out in the HTML-only form.
TEST_F(MailRefusalTest, PicturesThatCannotBeTakenFailTheMessage) {
    const QString textFile = writeFile(u"notes.txt"_s, "plain text, not an image");
    const QString gone = dir.filePath(u"image.png"_s);
    const struct {
        QString named, shown;
    } cases[] = {
        {gone, u"ファイルを読み込めません: %1 (ファイルがありません)"_s.arg(gone)},
        {dir.path(), u"ファイルを読み込めません: %1 (通常のファイルではありません)"_s.arg(dir.path())},
        {textFile, u"ファイルを読み込めません: %1 (画像ではありません)"_s.arg(textFile)},
    };
    const QString elsewhere = u"ファイルを読み込めません: %1 (このコンピューターのファイルではありません)"_s;
    const QString others[] = {u"file://server/share/logo.png"_s, u"\\\\server\\share\\logo.png"_s,
                              u"C:\\Users\\sato\\Pictures\\logo.gif"_s, u"file:///C:/Users/sato/logo.png"_s};
    for (const QString& other : others) {
        mailmessage::OneMail m = row();
        m.html = m.contentHtml = u"<img src=\"https://example.jp/logo.png\"><img src=\""_s + other + u"\">"_s;
        expectRefused(m, 11102, "a file of another machine");
        EXPECT_EQ(boxes.texts(), QStringList{elsewhere.arg(other)});
    }
    for (const auto& k : cases) {
        mailmessage::OneMail m = row();
        m.html = m.contentHtml = u"<img src=\"https://example.jp/logo.png\"><img src=\""_s + k.named + u"\">"_s;
        expectRefused(m, 11102, "a picture that cannot be taken");
        EXPECT_EQ(boxes.texts(), QStringList{k.shown});
    }

    mailmessage::OneMail m = row();
    m.html = u"<img src=\"https://example.jp/logo.png\"><img src=\"cid:logo@example.jp\"><img src=\"logo.png\">"
             u"<p>C:\\Program Files は本文です</p>"_s;
    m.contentHtml = m.html;
    ASSERT_TRUE(send(m));
    const QJsonObject msg = parsed(1);
    EXPECT_EQ(msg[u"structure"_s].toString(), u"text/html"_s);
    EXPECT_EQ(lf(leaf(msg, 0)[u"text"_s].toString()), m.html + u"\n"_s);
}

TEST_F(MailRefusalTest, UnreadableFilesAndTooManyImagesFailTheMessage) {
    addAttachment(5, 1, dir.filePath(u"gone.pdf"_s));
    mailmessage::OneMail m = row();
    m.text = u"本文"_s;
    m.attachNo = 5;
    expectRefused(m, 11102, "missing attachment");
    EXPECT_TRUE(boxes.texts().at(0).contains(u"gone.pdf"_s));

    mailmessage::OneMail many = row();
    QString html;
    for (int i = 0; i <= mailmessage::kMaxImages; ++i)
        html += u"<img src=\""_s + png(u"i%1.png"_s.arg(i), QColor(i, 0, 0)) + u"\">"_s;
    many.html = html;
    many.contentHtml = html;
    expectRefused(many, 11100, "101 images");

    // A hundred go.
    many.html = many.contentHtml = html.left(html.lastIndexOf(u"<img"_s));
    EXPECT_TRUE(send(many));
    EXPECT_EQ(parsed(1)[u"leaves"_s].toArray().size(), 101);
}

// Pictures beyond what a mail carries, alone or together, fail the message naming the one that goes beyond.
TEST_F(MailRefusalTest, PicturesBeyondWhatAMailCarriesFailTheMessage) {
    // Grown sparse past their end: still pictures by their first bytes, costing nothing on the disk.
    const auto grown = [&](const QString& name, qint64 size) {
        const QString path = png(name, Qt::red);
        EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
        return path;
    };
    const QString large = grown(u"large.png"_s, namedfile::kMailBytes + 1);
    const QString half1 = grown(u"half1.png"_s, namedfile::kMailBytes / 2 + 1);
    const QString half2 = grown(u"half2.png"_s, namedfile::kMailBytes / 2);
    const struct {
        QStringList pictures;
        QString shown;
    } beyond[] = {
        {{large}, u"ファイルを読み込めません: %1 (18,000,000 バイトを超えています)"_s.arg(large)},
        {{half1, half2}, u"ファイルを読み込めません: %1 (ほかのファイルと合わせて 18,000,000 バイトを超えています)"_s.arg(half2)},
    };
    for (const auto& k : beyond) {
        mailmessage::OneMail page = row();
        for (const QString& picture : k.pictures) page.html += u"<img src=\""_s + picture + u"\">"_s;
        page.contentHtml = page.html;
        expectRefused(page, 11102, "pictures beyond a mail");
        EXPECT_EQ(boxes.texts(), QStringList{k.shown});
    }
}

// The open book named as an attachment or as a picture is never opened (closing it again would drop the
// engine's locks on it): either fails the message as an unreadable file.
TEST_F(MailRefusalTest, TheOpenBookIsNeitherAttachedNorLookedInto) {
    const QString book = dir.filePath(u"book.lmdb"_s);
    addAttachment(5, 1, book);
    mailmessage::OneMail m = row();
    m.text = u"本文"_s;
    m.attachNo = 5;
    expectRefused(m, 11102, "the book attached");
    EXPECT_TRUE(boxes.texts().value(0).contains(book));

    mailmessage::OneMail page = row();
    page.html = page.contentHtml = u"<img src=\""_s + book + u"\">"_s;
    expectRefused(page, 11102, "the book as a picture");
    EXPECT_EQ(boxes.texts(), QStringList{u"ファイルを読み込めません: %1 (使用中です)"_s.arg(book)});

    EXPECT_GE(dbtesting::heldLocks(book), 1);
    EXPECT_GE(dbtesting::heldLocks(book + u"-shm"_s), 1);
}

// The server's refusal is the row's failure; the session goes on with the next message.
TEST_F(MailRefusalTest, AServerRefusalCarriesItsNumber) {
    mailmessage::OneMail m = row();
    m.text = u"本文"_s;
    m.toAddress = u"fail-rcpt-550@example.jp"_s;
    EXPECT_FALSE(send(m));
    EXPECT_EQ(lastDetailCode, u"12021"_s);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, u"Lumaro"_s);
    m.toAddress = u"taro@example.jp"_s;
    EXPECT_TRUE(send(m));
    EXPECT_EQ(lastDetailCode, u"0"_s);
    EXPECT_FALSE(peer.message(1).isEmpty());
}
