// The Word merge on the installed word processor: documents built from a flat ODF letter with a header, a
// table and a text frame, saved as Word 97, merged and read back from their PDF.
#include "lm_merge/tests/MergeFixture.h"
#include "platform/document/Office.h"
#include "platform/document/testing/RemotePicture.h"
#include "platform/document/testing/SofficeProcesses.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

const char kLetter[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>HEAD {{メール}}</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p>BODY {{姓}} {{名}} {{ZZ}} {{a.b}} ｛｛姓｝｝</text:p>
  <text:p>NOTE {{備考}}</text:p>
  <text:p>NEXT</text:p>
  <table:table table:name="T1"><table:table-column/><table:table-row><table:table-cell><text:p>CELL {{姓}}</text:p></table:table-cell></table:table-row></table:table>
  <text:p><draw:frame draw:name="F1" text:anchor-type="paragraph" svg:width="8cm" svg:height="2cm"><draw:text-box><text:p>FRAME {{名}}</text:p></draw:text-box></draw:frame>END {{挨拶}}</text:p>
 </office:text></office:body>
</office:document>
)";

class WordMergeLoTest : public MergeFixture {
protected:
    void SetUp() override {
        if (const QString why = print::testing::pdfToolsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        try {
            office::start();
        } catch (const office::Error& e) {
            GTEST_SKIP() << "no word processor: " << e.description().toStdString();
        }
        MergeFixture::SetUp();
    }
    void TearDown() override {
        send.close_word_app();
        MergeFixture::TearDown();
    }
    // The letter as a Word 97 document.
    QString letter() {
        const QString flat = dir.filePath(u"letter.fodt"_s), doc = dir.filePath(u"letter.doc"_s);
        QFile f(flat);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLetter);
        f.close();
        auto d = office::start()->open(flat);
        d->saveAs(doc);
        d->close(office::Close::Discard);
        return doc;
    }
    // The merged copy as text, read back from its PDF; the copy is then closed.
    QString mergedText() {
        auto doc = send.lm_GetWordDoc();
        if (!doc) return u"<no document>"_s;
        const QString pdf = dir.filePath(u"out.pdf"_s);
        doc->exportPdf(pdf);
        doc->close(office::Close::Discard);
        return print::testing::pdfText(pdf);
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QString home() const { return dir.filePath(u"home"_s); }
    // The copy folders under the work area, by name.
    QStringList workCopies() const {
        return QDir(home() + u"/work/word"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // This test program again, running one of the Child tests below on this test's book and document.
    QProcess* child(const QString& mode, const QString& doc) {
        auto* p = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LM_MERGE_CHILD"_s, mode);
        env.insert(u"LM_MERGE_BOOK"_s, book);
        env.insert(u"LM_MERGE_DOC"_s, doc);
        env.insert(u"LM_MERGE_HOME"_s, home());
        env.insert(u"LM_MERGE_MARK"_s, dir.filePath(u"mark"_s));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=WordMergeLoTest.DISABLED_Child"_s});
        return p;
    }
};

// A lock file as LibreOffice writes it for a profile: its user name (none), the system user, the host, the
// time, the profile.
QByteArray lockLine(const QString& profile) {
    const passwd* account = ::getpwuid(::getuid());
    const QByteArray user = account ? QByteArray(account->pw_name) : qgetenv("USER");
    return "," + user + "," + QSysInfo::machineHostName().toUtf8() + ",15.12.2026 09:00," +
           QUrl::fromLocalFile(profile).toEncoded() + ";";
}

// A process id that no longer runs.
qint64 deadPid() {
    QProcess p;
    p.start(u"true"_s, {});
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

TEST_F(WordMergeLoTest, EveryStoryMergedForThreeAddresses) {
    definition(1, u"挨拶"_s, 10);
    result(10, 0, 1, u"T"_s, [&] {
        const QString path = dir.filePath(u"greeting.txt"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toCp932(u"拝啓 ①ｶﾅ"_s));
        return path;
    }());
    const QString doc = letter();
    const QByteArray before = [&] {
        QFile f(doc);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        int address;
        QStringList present, absent;
        bool joined;  // NOTE's paragraph joined the next one
    };
    const Case cases[] = {
        {1,
         {u"HEAD t@example.jp"_s, u"BODY 山田 太郎 {{ZZ}} {{a.b}} ｛｛姓｝｝"_s, u"NOTE memo"_s, u"CELL 山田"_s, u"FRAME 太郎"_s,
          u"END 拝啓 ①ｶﾅ"_s},
         {u"{{姓}}"_s, u"{{名}}"_s},
         false},
        // Every field empty: NOTE's paragraph joins the next one, the table stays a table.
        {2, {u"BODY {{ZZ}}"_s, u"NOTE NEXT"_s, u"CELL"_s, u"FRAME"_s}, {u"{{姓}}"_s, u"{{備考}}"_s}, true},
        {3, {u"HEAD h@example.jp"_s, u"BODY 佐藤 花子"_s, u"CELL 佐藤"_s, u"FRAME 花子"_s}, {u"{{名}}"_s}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        send.lm_merge_word(book, k.address, doc);
        EXPECT_FALSE(send.mergeFailed());
        const QString raw = mergedText();
        const QString text = raw.simplified();
        const QStringList lines = raw.split(u'\n');
        const bool joined =
            std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.simplified() == u"NOTE NEXT"_s; });
        EXPECT_EQ(joined, k.joined) << raw.toStdString();
        for (const QString& s : k.present) EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
        for (const QString& s : k.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
    }
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A letter with an emoji in a Japanese face, merged and written as the PDF a fax is made from: the emoji is
// drawn (a colour emoji face, as Debian desktops install, would leave its place blank in the fax).
TEST_F(WordMergeLoTest, AnEmojiIsDrawnInThePdfAFaxIsMadeFrom) {
    const QString flat = dir.filePath(u"emoji.fodt"_s), doc = dir.filePath(u"emoji.doc"_s);
    QFile f(flat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls><style:font-face style:name="Mincho" svg:font-family="'ＭＳ 明朝'"/></office:font-face-decls>
 <office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:text-properties
  style:font-name="Mincho" style:font-name-asian="Mincho" fo:font-size="36pt" style:font-size-asian="36pt"/></style:style></office:automatic-styles>
 <office:body><office:text><text:p text:style-name="P1">{{姓}} 様 &#x1F600;</text:p></office:text></office:body>
</office:document>
)");
    f.close();
    auto made = office::start()->open(flat);
    made->saveAs(doc);
    made->close(office::Close::Discard);

    send.lm_merge_word(book, 1, doc);
    ASSERT_FALSE(send.mergeFailed());
    const QString pdf = dir.filePath(u"emoji.pdf"_s);
    send.lm_GetWordDoc()->exportPdf(pdf);
    send.lm_GetWordDoc()->close(office::Close::Discard);
    EXPECT_TRUE(print::testing::pdfText(pdf).simplified().contains(u"山田 様 \U0001F600"_s));
    const QString fonts = print::testing::runTool(u"pdffonts"_s, {pdf});
    EXPECT_FALSE(fonts.contains(u"ColorEmoji"_s)) << fonts.toStdString();
    // The page as a rasteriser draws it, a pixel a point: ink in the emoji's place.
    const QRectF place = print::testing::pdfWordBoxes(pdf).value(u"\U0001F600"_s);
    ASSERT_FALSE(place.isEmpty());
    print::testing::runTool(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-gray"_s, u"-singlefile"_s, pdf, dir.filePath(u"page"_s)});
    const QImage page(dir.filePath(u"page.pgm"_s));
    ASSERT_FALSE(page.isNull());
    int inked = 0;
    const QRect pixels = place.toAlignedRect() & page.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) inked += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inked, pixels.width() * pixels.height() / 20) << inked << " of " << pixels.width() * pixels.height();
}

TEST_F(WordMergeLoTest, APictureIsEmbeddedAndAMissingDocumentEndsTheMerge) {
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString image = dir.filePath(u"p.png"_s);
    ASSERT_TRUE(picture.save(image));
    definition(2, u"挨拶"_s, 20);
    result(20, 0, 2, u"I"_s, image);
    const QString doc = letter();
    send.lm_merge_word(book, 1, doc);
    ASSERT_FALSE(send.mergeFailed());
    QFile::remove(image);  // embedded, not linked: the PDF still has it
    const QString pdf = dir.filePath(u"pic.pdf"_s);
    send.lm_GetWordDoc()->exportPdf(pdf);
    send.lm_GetWordDoc()->close(office::Close::Discard);
    const QStringList listed = print::testing::runTool(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(listed.size(), 3) << listed.join(u'\n').toStdString();  // two header lines, then the image

    // The merge ends when its document cannot be opened, and the next one after a quit works.
    send.lm_merge_word(book, 1, dir.filePath(u"missing.doc"_s));
    EXPECT_TRUE(send.mergeFailed());
    EXPECT_EQ(messages.texts().size(), 1);
    send.close_word_app();
    send.lm_merge_word(book, 3, doc);
    EXPECT_TRUE(send.mergeFailed());  // the picture is gone now
    EXPECT_TRUE(mergedText().contains(u"BODY 佐藤 花子"_s));
}

// A letter from outside whose picture is linked to a web address, as .docx and as Word 97: merging it and
// making its PDF fetch nothing, and the merged copy keeps the link.
TEST_F(WordMergeLoTest, ARemotePictureIsNeverFetchedAndStaysALinkInTheMergedCopy) {
    office::testing::PictureServer web;
    const QString url = web.url(u"x.png"_s);
    const QString docx = dir.filePath(u"remote.docx"_s);
    office::testing::writeDocxLinkingPicture(docx, u"BODY {{姓}} {{名}}"_s, url);
    const QString doc = dir.filePath(u"remote.doc"_s);
    auto made = office::start()->open(docx);
    made->saveAs(doc);
    made->close(office::Close::Discard);
    for (const QString& letter : {docx, doc}) {
        SCOPED_TRACE(letter.toStdString());
        send.lm_merge_word(book, 1, letter);
        ASSERT_FALSE(send.mergeFailed());
        const QString copy = dir.filePath(u"merged.doc"_s);
        send.lm_GetWordDoc()->saveAs(copy);
        EXPECT_TRUE(office::testing::fileHolds(copy, url));
        EXPECT_TRUE(mergedText().contains(u"BODY 山田 太郎"_s));
    }
    QThread::msleep(500);  // a fetch on a thread of soffice's own would have come by now
    EXPECT_EQ(web.requests(), QStringList{});
}

// A lock file beside the stored document, left by a word processor that died (one of ours or the user's
// own), never stops a merge: the merge works on a private copy, and the stored document stays as it was.
TEST_F(WordMergeLoTest, AStaleLockBesideTheStoredDocumentStopsNoMerge) {
    const QString doc = letter();
    const QByteArray before = bytes(doc);
    const QString lock = dir.filePath(u".~lock.letter.doc#"_s);
    struct Case {
        const char* owner;
        QString profile;
    };
    const Case cases[] = {
        {"a killed Lumaro's soffice",
         QDir::tempPath() + u"/lumaro-office/"_s + QString::number(deadPid()) + u"-5f3a/profile"_s},
        {"the user's own LibreOffice", QDir::homePath() + u"/.config/libreoffice/4"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.owner);
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lockLine(k.profile));
        f.close();
        for (int address : {1, 3}) {
            send.lm_merge_word(book, address, doc);
            EXPECT_FALSE(send.mergeFailed());
            ASSERT_TRUE(send.lm_GetWordDoc());
            EXPECT_EQ(send.lm_GetWordDoc()->name(), u"letter.doc"_s);  // the copy keeps the stored name
            EXPECT_TRUE(mergedText().contains(address == 1 ? u"BODY 山田 太郎"_s : u"BODY 佐藤 花子"_s));
        }
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(bytes(doc), before);
        EXPECT_EQ(bytes(lock), lockLine(k.profile));  // someone else's lock is left alone
        send.close_word_app();
        EXPECT_TRUE(workCopies().isEmpty());  // the copies went with the word processor
    }
}

// A merge in another process killed midway (with its soffice) leaves nothing beside the stored document;
// a fresh process merges the same document, and removes the copy the killed one left.
TEST_F(WordMergeLoTest, AMergeKilledMidwayStopsNoLaterMerge) {
    const QString doc = letter();
    send.close_word_app();
    c.close();  // one program at a time on the book: the children's
    const QByteArray before = bytes(doc);
    std::unique_ptr<QProcess> killed(child(u"loop"_s, doc));
    ASSERT_TRUE(killed->waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(dir.filePath(u"mark"_s)) && waited.elapsed() < 60000 && killed->state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(dir.filePath(u"mark"_s))) << "the child never merged";
    QThread::msleep(300);  // into a later merge
    const pid_t pid = static_cast<pid_t>(killed->processId());
    const QList<pid_t> soffice = office::testing::sofficeChildren(pid);
    ASSERT_FALSE(soffice.isEmpty());
    ::kill(pid, SIGKILL);
    for (pid_t p : soffice) ::kill(p, SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(10000));
    EXPECT_EQ(killed->exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(bytes(doc), before);
    EXPECT_FALSE(QFile::exists(dir.filePath(u".~lock.letter.doc#"_s)));
    const QString left = QString::number(pid) + u'-';
    const auto leftByKilled = [&] {
        const QStringList all = workCopies();
        return std::any_of(all.begin(), all.end(), [&](const QString& name) { return name.startsWith(left); });
    };
    EXPECT_TRUE(leftByKilled());

    std::unique_ptr<QProcess> fresh(child(u"once"_s, doc));
    ASSERT_TRUE(fresh->waitForFinished(120000));
    EXPECT_EQ(fresh->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fresh->exitCode(), 0);
    EXPECT_FALSE(leftByKilled());
    EXPECT_EQ(bytes(doc), before);

    // Here too, and the stored document itself still opens.
    send.lm_merge_word(book, 3, doc);
    EXPECT_FALSE(send.mergeFailed());
    EXPECT_TRUE(mergedText().contains(u"BODY 佐藤 花子"_s));
    auto stored = office::start()->open(doc);
    EXPECT_TRUE(stored->texts(office::Stories::Body).join(u'\n').contains(u"BODY {{姓}} {{名}}"_s));
    stored->close(office::Close::Discard);
    EXPECT_EQ(bytes(doc), before);
}

// What AMergeKilledMidwayStopsNoLaterMerge runs in its own processes (never on its own): "loop" merges until it is killed
// (the mark tells it has begun), "once" merges once and checks the result.
TEST_F(WordMergeLoTest, DISABLED_Child) {
    const QString mode = qEnvironmentVariable("LM_MERGE_CHILD");
    ASSERT_FALSE(mode.isEmpty()) << "run by AMergeKilledMidwayStopsNoLaterMerge only";
    qputenv("LUMARO_HOME", qgetenv("LM_MERGE_HOME"));
    const QString theBook = qEnvironmentVariable("LM_MERGE_BOOK"), doc = qEnvironmentVariable("LM_MERGE_DOC");
    if (mode == u"once"_s) {
        send.lm_merge_word(theBook, 1, doc);
        EXPECT_FALSE(send.mergeFailed());
        EXPECT_TRUE(mergedText().contains(u"BODY 山田 太郎"_s));
        return;
    }
    for (int round = 0;; ++round) {
        send.lm_merge_word(theBook, 1 + round % 3, doc);
        if (round == 0) QFile(qEnvironmentVariable("LM_MERGE_MARK")).open(QIODevice::WriteOnly);
        mergedText();
    }
}

}  // namespace
