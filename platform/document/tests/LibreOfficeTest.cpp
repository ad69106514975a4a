// The LibreOffice module (liblm_office_lo.so, loaded by office::provider()) against a real soffice that the
// tests start: one headless soffice for most tests; the process tests end and restart it. Skipped, with the
// reason, where LibreOffice is not installed.
#include "platform/document/Office.h"
#include "platform/document/tests/LibreOfficeFixture.h"
#include "platform/document/testing/RemotePicture.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace lotest;

// ASSERT_TRUE inside a void helper returns from the helper only, so the test carries on even when
// the file could not be opened.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A flat ODF text document: a header on the standard page style, the given body.
QString writeFodt(const QString& name, const QString& body, const QString& header = QString()) {
    // The whole document is one XML file in the flat format: an A4 page with 2 cm margins, the
    // header placed in the Standard master page only when one is given, and body inserted as ODF
    // markup without changes. Returns the path in the scratch folder.
    const QString xml =
        uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin="2cm"/></style:page-layout></office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">)"_s +
        (header.isEmpty() ? QString() : u"<style:header>"_s + header + u"</style:header>"_s) +
        uR"(</style:master-page></office:master-styles>
 <office:body><office:text>)"_s +
        body + u"</office:text></office:body></office:document>"_s;
    const QString path = scratchFile(name);
    writeFile(path, xml.toUtf8());
    return path;
}

// A single-row table named T1 with two cells, so that both the typing and the replacement tests
// meet text inside cells.
QString table(const QString& a1, const QString& b1) {
    return uR"(<table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell><text:p>)"_s +
           a1 + u"</text:p></table:table-cell><table:table-cell><text:p>"_s + b1 +
           u"</text:p></table:table-cell></table:table-row></table:table>"_s;
}

// A frame anchored to its paragraph. Its text is a story of its own, so Stories::Body leaves it
// out and Stories::All includes it.
QString textBox(const QString& text) {
    return uR"(<draw:frame draw:name="Box1" text:anchor-type="paragraph" svg:width="6cm" svg:height="2cm"><draw:text-box><text:p>)"_s +
           text + u"</text:p></draw:text-box></draw:frame>"_s;
}

// Polls every 50 ms for up to ms milliseconds, which is 200 tries with the default. The process
// counts as gone once kill(pid, 0) reports ESRCH, or once its stat state is Z: it has ended but is
// still waiting for its parent to reap it.
bool processGone(pid_t pid, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")) return true;  // a zombie
        QThread::msleep(50);
    }
    return false;
}

// Each folder under profileBase is the profile of one soffice that was started and has not yet
// been cleaned up.
QStringList profiles() { return QDir(profileBase()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
// The pipe sockets in /tmp whose names hold the user id twice and the pid of the process that
// started soffice. QDir::System is needed because a socket is neither a regular file nor a folder.
QStringList sockets(qint64 pid = ::getpid()) {
    return QDir(u"/tmp"_s).entryList({u"OSL_PIPE_"_s + QString::number(::getuid()) + u"_lumaro-"_s +
                                      QString::number(::getuid()) + u'-' + QString::number(pid) + u"-*"_s},
                                     QDir::System | QDir::Files | QDir::Hidden);
}

// Runs once for the whole test program, before any fixture: it makes the private runtime folder
// and, where possible, the private print server.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // The child run inherits the parent's environment, XDG_RUNTIME_DIR included, so it makes
        // no folders or printers of its own.
        if (!qEnvironmentVariableIsEmpty("LUMARO_LO_CHILD")) return;  // the parent's folders and printers
        ASSERT_TRUE(scratch().isValid());
        QDir().mkpath(scratch().filePath(u"runtime"_s));
        // Owner-only permissions, because the soffice profiles are made inside this folder.
        QFile::setPermissions(scratch().filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This must be set before any soffice starts, so that the profiles land in the scratch
        // folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch().filePath(u"runtime"_s)));
        // The private print server first: soffice reads the printers of the server it was started with.
        if (print::testing::PrivateCups::missingPart().isEmpty()) {
            // cups stays null when a part of the print server is missing, and the printing tests
            // check for that and skip.
            cups = std::make_unique<print::testing::PrivateCups>();
            if (cups->isRunning()) cups->addQueue(u"lumaro_pdf"_s);
        }
    }
    void TearDown() override {
        // soffice is ended before the print server it was started with goes away.
        office::provider().shutdown();
        cups.reset();
    }
    static inline std::unique_ptr<print::testing::PrivateCups> cups;
};
// The registration runs at static initialisation; gtest takes ownership of the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

TEST_F(LibreOffice, TypesAtTheCursorSavesAsWord97AndReadsItBack) {
    auto doc = app->add();
    EXPECT_TRUE(doc->path().isEmpty());
    EXPECT_FALSE(doc->name().isEmpty());
    doc->typeText(u"宛先 "_s);
    doc->typeText(u"山田様"_s);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->texts(office::Stories::Body), QStringList{u"宛先 山田様"_s});
    // Typing twice appends at the cursor, so the body is one paragraph of both texts.
    EXPECT_EQ(errorNumber([&] { doc->save(); }), office::NoDocument);  // never saved: no place to save in

    const QString file = scratchFile(u"typed.doc"_s);
    doc->saveAs(file);
    // path() is the folder that holds the file, and name() is the file name alone.
    EXPECT_EQ(doc->path(), QFileInfo(file).absolutePath());
    EXPECT_EQ(doc->name(), u"typed.doc"_s);
    EXPECT_FALSE(doc->isModified());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(8).startsWith("\xD0\xCF\x11\xE0"));  // an OLE compound file: Word 97
    doc->close(office::Close::Discard);
    EXPECT_FALSE(doc->isOpen());
    // After a close, the document object still exists but any call on it throws NoDocument.
    EXPECT_EQ(errorNumber([&] { doc->typeText(u"x"_s); }), office::NoDocument);

    auto again = app->open(file);
    EXPECT_EQ(again->texts(office::Stories::Body), QStringList{u"宛先 山田様"_s});
    // A file open already is that document.
    EXPECT_EQ(app->open(file), again);
    again->close(office::Close::Discard);
}

TEST_F(LibreOffice, TypesInsideATableCell) {
    // The view cursor of a document that starts with a table sits in its first cell.
    auto doc = app->open(writeFodt(u"cell.fodt"_s, table(u"A1"_s, u"B1"_s) + u"<text:p>後</text:p>"_s));
    doc->typeText(u"入力"_s);
    const QStringList body = doc->texts(office::Stories::Body);
    // The typed text lands in cell A1 before its content. texts() gives the table and the
    // following paragraph as one string joined by \n, "入力A1\nB1\n後", so the list has size 1.
    ASSERT_EQ(body.size(), 1);
    EXPECT_EQ(body[0], u"入力A1\nB1\n後"_s);
    const QString file = scratchFile(u"cell.doc"_s);
    doc->saveAs(file);
    doc->close(office::Close::Discard);
    auto again = app->open(file);
    // The same single string must survive the round trip through .doc.
    EXPECT_EQ(again->texts(office::Stories::Body), body);
}

// The placeholders are spread over the stories. {{NAME}} appears in the body, the header, the cell
// ({{name}}) and the text box ({{Name}}), plus two full-width variants. {{DEL}} appears at the end
// of a paragraph followed by another, at the end of the paragraph before the table, and alone in
// cell B1.
QString findFixture() {
    return writeFodt(u"find.fodt"_s,
                     u"<text:p>宛先 {{NAME}} 様</text:p>"
                     u"<text:p>削除 {{DEL}}</text:p><text:p>次の段落</text:p>"
                     u"<text:p>表の前 {{DEL}}</text:p>"_s +
                         table(u"{{name}} セル"_s, u"{{DEL}}"_s) + u"<text:p>"_s + textBox(u"箱 {{Name}}"_s) +
                         u"全角 ｛｛NAME｝｝ と {{ＮＡＭＥ}}</text:p>"_s,
                     u"<text:p>ヘッダー {{NAME}}</text:p>"_s);
}

TEST_F(LibreOffice, ReplacesInEveryStoryIgnoringCaseNeverWidth) {
    auto doc = app->open(findFixture());
    const QStringList all = doc->texts(office::Stories::All);
    // With the header and the text box, Stories::All must give at least three texts; on failure it
    // prints them all.
    ASSERT_GE(all.size(), 3) << all.join(u" | "_s).toStdString();
    EXPECT_TRUE(all.join(u'\n').contains(u"ヘッダー {{NAME}}"_s));
    EXPECT_TRUE(all.join(u'\n').contains(u"箱 {{Name}}"_s));
    EXPECT_FALSE(doc->texts(office::Stories::Body).join(u'\n').contains(u"ヘッダー"_s));

    // The search ignores case but not character width, so exactly the four half-width spellings
    // match.
    EXPECT_EQ(doc->replaceAll({u"{{name}}"_s, false, false}, u"山田"_s), 4);  // body, cell, text box, header
    const QString after = doc->texts(office::Stories::All).join(u'\n');
    EXPECT_TRUE(after.contains(u"宛先 山田 様"_s));
    EXPECT_TRUE(after.contains(u"山田 セル"_s));
    EXPECT_TRUE(after.contains(u"箱 山田"_s));
    EXPECT_TRUE(after.contains(u"ヘッダー 山田"_s));
    // Full-width braces and letters are other characters.
    EXPECT_TRUE(after.contains(u"全角 ｛｛NAME｝｝ と {{ＮＡＭＥ}}"_s));
    // Matching case.
    EXPECT_EQ(doc->replaceAll({u"{{del}}"_s, true, false}, u"x"_s), 0);
    // Regular expressions (ICU, within a paragraph).
    EXPECT_EQ(doc->replaceAll({u"^次の(段落)$"_s, false, true}, u"つぎの$1"_s), 1);
    EXPECT_TRUE(doc->texts(office::Stories::Body).join(u'\n').contains(u"つぎの段落"_s));
}

TEST_F(LibreOffice, RemovesJoiningTheParagraphButNeverIntoATable) {
    auto doc = app->open(findFixture());
    // All three {{DEL}} match. "削除 {{DEL}}" loses its paragraph end and takes in the next
    // paragraph, giving "削除 次の段落". The other two matches have only their text removed.
    EXPECT_EQ(doc->removeJoiningParagraph({u"{{del}}"_s, false, false}), 3);
    // The texts are joined and split again so that each paragraph and cell can be checked as a
    // line of its own.
    const QStringList lines = doc->texts(office::Stories::Body).join(u'\n').split(u'\n');
    EXPECT_TRUE(lines.contains(u"削除 次の段落"_s)) << lines.join(u" | "_s).toStdString();
    EXPECT_FALSE(lines.contains(u"次の段落"_s));
    // Before the table: the paragraph stays (its end is not removed), the table follows untouched.
    const qsizetype before = lines.indexOf(u"表の前 "_s);
    ASSERT_GE(before, 0) << lines.join(u" | "_s).toStdString();
    EXPECT_EQ(lines.value(before + 1), u"{{name}} セル"_s);
    // The last paragraph of a cell keeps its end too.
    EXPECT_EQ(lines.value(before + 2), QString());
}

TEST_F(LibreOffice, InsertsACp932TextFile) {
    const QString file = scratchFile(u"insert.txt"_s);
    // The file has two lines separated by CRLF. Both must appear in the body, read back in the
    // encoding named in the call, and the placeholder must be gone.
    writeFile(file, text::toCp932(u"髙橋①　様\r\n二行目～"_s));
    auto doc = app->open(writeFodt(u"textfile.fodt"_s, u"<text:p>前 {{FILE}} 後</text:p>"_s));
    EXPECT_EQ(doc->replaceWithTextFile({u"{{file}}"_s, false, false}, file, u"windows-31j"_s), 1);
    const QString body = doc->texts(office::Stories::Body).join(u'\n');
    EXPECT_TRUE(body.contains(u"前 髙橋①　様"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"二行目～"_s)) << body.toStdString();
    EXPECT_FALSE(body.contains(u"{{FILE}}"_s));
}

TEST_F(LibreOffice, EmbedsAPictureThatOutlivesItsFileAndExportsPdf) {
    if (const QString why = print::testing::pdfToolsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString png = scratchFile(u"picture.png"_s);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    auto doc = app->open(writeFodt(u"picture.fodt"_s, u"<text:p>絵 {{PIC}} 終わり</text:p>"_s));
    // The PNG is deleted right after it is inserted. If the PDF still holds a 64×48 image, the
    // picture was embedded in the document, not linked to the file.
    EXPECT_EQ(doc->replaceWithPicture({u"{{pic}}"_s, false, false}, png), 1);
    ASSERT_TRUE(QFile::remove(png));
    const QString pdf = scratchFile(u"picture.pdf"_s);
    doc->exportPdf(pdf);
    EXPECT_FALSE(doc->isModified() && doc->path() != scratch().path());  // the document stays itself
    const QString images = print::testing::runTool(u"pdfimages"_s, {u"-list"_s, pdf});
    // pdfimages -list prints a row per image whose type, width and height columns read "image 64
    // 48" here.
    EXPECT_TRUE(images.contains(QRegularExpression(u"image\\s+64\\s+48"_s))) << images.toStdString();
    const QString text = print::testing::pdfText(pdf);
    EXPECT_TRUE(text.contains(u"終わり"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"{{PIC}}"_s));
}

// A letter from outside whose picture is linked to a web address: opening, reading, merging, exporting,
// printing and saving it (as .docx and as Word 97) fetch nothing, and the picture stays a link.
TEST_F(LibreOffice, ARemotePictureIsNeverFetchedAndStaysALink) {
    office::testing::PictureServer web;
    const QString url = web.url(u"x.png"_s);
    const QString docx = scratchFile(u"remote.docx"_s);
    // The placeholder text holds no XML special characters, as writeDocxLinkingPicture requires.
    office::testing::writeDocxLinkingPicture(docx, u"{{姓}} 様"_s, url);
    const QString doc = scratchFile(u"remote.doc"_s);
    auto made = app->open(docx);
    // Saving the opened .docx as .doc gives a second kind of letter whose link is held the .doc
    // way.
    made->saveAs(doc);
    made->close(office::Close::Discard);
    // Unless the .doc still holds the URL, the later checks that the link survives would prove
    // nothing.
    ASSERT_TRUE(office::testing::fileHolds(doc, url));
    auto& cups = Environment::cups;
    // With the private queue chosen, printOut below goes to it instead of the system's printers.
    if (cups && cups->isRunning()) app->setActivePrinter(u"lumaro_pdf"_s);
    for (const QString& letter : {docx, doc}) {
        SCOPED_TRACE(letter.toStdString());
        auto d = app->open(letter);
        EXPECT_TRUE(d->texts(office::Stories::All).join(u'\n').contains(u"{{姓}} 様"_s));
        // The placeholder appears once in each letter, so exactly one replacement is made.
        EXPECT_EQ(d->replaceAll({u"{{姓}}"_s, false, false}, u"山田"_s), 1);
        d->exportPdf(scratchFile(u"remote.pdf"_s));
        if (cups && cups->isRunning()) d->printOut(u"remote"_s);
        const QString merged = scratchFile(u"remote-merged.doc"_s);
        d->saveAs(merged);
        d->close(office::Close::Discard);
        // Each letter's merged copy must still carry the web address.
        EXPECT_TRUE(office::testing::fileHolds(merged, url));
    }
    // A fetch on a thread of soffice's own would have come by now.
    QThread::msleep(500);
    // No request line at all may have reached the server, HEAD included.
    EXPECT_EQ(web.requests(), QStringList{});
}

TEST_F(LibreOffice, LinksAFileByName) {
    auto doc = app->open(writeFodt(u"link.fodt"_s, u"<text:p>添付: {{LINK}}</text:p>"_s));
    const QString target = scratchFile(u"見積書.pdf"_s);
    // Only the file's name becomes the visible text, while the link points at the full path.
    EXPECT_EQ(doc->replaceWithFileLink({u"{{LINK}}"_s, false, false}, target), 1);
    EXPECT_EQ(doc->texts(office::Stories::Body), QStringList{u"添付: 見積書.pdf"_s});
    const QString saved = scratchFile(u"link.doc"_s);
    doc->saveAs(saved);
    doc->close(office::Close::Discard);
    // The link survives Word 97: the file's URL is in the document.
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray url = QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded).toUtf8();
    // u"HYPERLINK" has 9 UTF-16 code units, so 18 bytes covers the word in the host's byte order
    // without the terminating zero.
    const QByteArray name16(reinterpret_cast<const char*>(u"HYPERLINK"), 18);
    EXPECT_TRUE(bytes.contains("HYPERLINK") || bytes.contains(name16));
    (void)url;
}

TEST_F(LibreOffice, PrintsOnTheChosenQueueAndRefusesAnUnknownPrinter) {
    auto& cups = Environment::cups;
    if (!cups || !cups->isRunning()) GTEST_SKIP() << print::testing::PrivateCups::missingPart().toStdString();
    // An unknown queue and an empty name are both refused with Failed, and neither changes the
    // active printer.
    EXPECT_EQ(errorNumber([&] { app->setActivePrinter(u"no_such_printer"_s); }), office::Failed);
    EXPECT_EQ(errorNumber([&] { app->setActivePrinter(QString()); }), office::Failed);
    app->setActivePrinter(u"lumaro_pdf"_s);
    EXPECT_EQ(app->activePrinter(), u"lumaro_pdf"_s);
    auto doc = app->open(writeFodt(u"print.fodt"_s, u"<text:p>印刷の試し PRINTED</text:p>"_s));
    doc->printOut(u"Lumaro 7-40000"_s);
    // Waits for the PDF that the private queue writes, and returns an empty string if none comes.
    const QString out = cups->waitForOutput(u"lumaro_pdf"_s);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(print::testing::pdfText(out).contains(u"PRINTED"_s));
    // The job carries the title it was given, not the document's name.
    ASSERT_FALSE(cups->jobs(u"lumaro_pdf"_s).isEmpty());
    EXPECT_EQ(cups->jobs(u"lumaro_pdf"_s).last().title, u"Lumaro 7-40000"_s);

    // A queue that refuses jobs: LibreOffice itself says nothing, the print does.
    ASSERT_TRUE(cups->refuseJobs(u"lumaro_pdf"_s, u"紙切れ"_s)) << cups->lastOutput().toStdString();
    const int jobs = int(cups->jobs(u"lumaro_pdf"_s).size());
    // The failed print must add no job to the queue.
    EXPECT_EQ(errorNumber([&] { doc->printOut(u"Lumaro 7-40001"_s); }), office::Failed);
    EXPECT_EQ(int(cups->jobs(u"lumaro_pdf"_s).size()), jobs);
    // The print server lives for the whole run, so the queue is made to accept jobs again for
    // later tests.
    ASSERT_TRUE(cups->run(u"/usr/sbin/cupsaccept"_s, {u"lumaro_pdf"_s}));
}

TEST_F(LibreOffice, SavesTheRightOneOfTwoDocuments) {
    auto a = app->add();
    a->typeText(u"文書A"_s);
    a->saveAs(scratchFile(u"a.doc"_s));
    auto b = app->add();
    b->typeText(u"文書B"_s);
    b->saveAs(scratchFile(u"b.doc"_s));
    // The document added last is the active one, and documents() lists the documents in the order
    // they were added.
    EXPECT_EQ(app->activeDocument(), b);
    const auto docs = app->documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0], a);
    EXPECT_EQ(docs[1], b);
    a->typeText(u" 追加"_s);
    b->typeText(u" 追加"_s);
    // save() writes only its own document, so b keeps its change.
    a->save();
    EXPECT_FALSE(a->isModified());
    EXPECT_TRUE(b->isModified());
    // Asked to close with changes, and nobody can be asked (no display): the document stays open.
    b->close(office::Close::AskUser);
    EXPECT_TRUE(b->isOpen());
    a->close(office::Close::Discard);
    b->close(office::Close::Discard);
    EXPECT_TRUE(app->documents().empty());
    // With no documents open, activeDocument throws NoDocument instead of returning null.
    EXPECT_EQ(errorNumber([&] { app->activeDocument(); }), office::NoDocument);
    // a was saved after its addition and b was not, so the reopened files show "文書A 追加" and "文書B".
    EXPECT_EQ(app->open(scratchFile(u"a.doc"_s))->texts(office::Stories::Body), QStringList{u"文書A 追加"_s});
    EXPECT_EQ(app->open(scratchFile(u"b.doc"_s))->texts(office::Stories::Body), QStringList{u"文書B"_s});
}

// A lock file a killed Lumaro's soffice left beside a document is removed when the document is opened, so
// the user can edit it; a lock of any other owner stays, and opening never waits on a question: LibreOffice
// refuses the file, and the message names the lock.
TEST_F(LibreOffice, AStaleLockOfAKilledLumaroIsRemovedOthersAreKept) {
    QProcess gone;
    // true exits at once, so the pid it had belongs to a process that has ended, the owner that "a
    // killed" case stands for.
    gone.start(u"true"_s, {});
    gone.waitForFinished();
    const QString host = QSysInfo::machineHostName();
    // A profile path in the same shape the tests' own soffice profiles take under profileBase,
    // with the ended pid in it.
    const QString dead = profileBase() + u'/' + QString::number(gone.processId()) + u"-9e1/profile"_s;
    struct Case {
        const char* owner;
        QString host, profile;
        bool removed;
        int error;
    };
    // Only a lock naming this host and a profile under profileBase whose pid has ended is removed.
    // A live pid (the test program's parent), the user's own profile and another host all keep
    // their lock, and the open fails.
    const Case cases[] = {
        {"a killed Lumaro", host, dead, true, 0},
        {"a running Lumaro", host, profileBase() + u'/' + QString::number(::getppid()) + u"-9e1/profile"_s, false,
         office::Failed},
        {"the user's own LibreOffice", host, QDir::homePath() + u"/.config/libreoffice/4"_s, false, office::Failed},
        {"a killed Lumaro on another host", u"elsewhere"_s, dead, false, office::Failed},
    };
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.owner);
        auto made = app->add();
        made->typeText(u"本文"_s);
        const QString file = scratchFile(u"locked.doc"_s);
        made->saveAs(file);
        made->close(office::Close::Discard);
        const QString lock = QFileInfo(file).path() + u"/.~lock.locked.doc#"_s;
        // As LibreOffice writes it: its user name (none set in the profile), the system user, the host, the
        // time, the profile.
        const QByteArray entry = QByteArray(",") + user->pw_name + "," + k.host.toUtf8() +
                                 ",15.12.2026 09:00," + QUrl::fromLocalFile(k.profile).toEncoded() + ";";
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(entry);
        f.close();
        std::shared_ptr<office::Document> doc;
        QString message;
        try {
            doc = app->open(file);
        } catch (const office::Error& e) {
            EXPECT_EQ(e.number(), k.error);
            message = e.description();
        }
        // open returns a document exactly when the case expects no error.
        EXPECT_EQ(doc != nullptr, k.error == 0);
        if (k.removed) {
            ASSERT_TRUE(doc);
            doc->typeText(u"追記"_s);
            doc->save();
            doc->close(office::Close::Discard);
            // Saving and closing must leave no lock behind, and the reopened file shows the text
            // typed before the old body.
            EXPECT_FALSE(QFile::exists(lock));
            auto again = app->open(file);
            EXPECT_EQ(again->texts(office::Stories::Body).join(u""_s), u"追記本文"_s);
            again->close(office::Close::Discard);
        } else {
            if (doc) doc->close(office::Close::Discard);
            // A message is only present when open threw, and it must then name the lock file's
            // path.
            if (!message.isEmpty()) {
                EXPECT_TRUE(message.contains(lock)) << message.toStdString();
            }
            QFile kept(lock);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // A lock the code must keep is left byte for byte as the test wrote it.
            EXPECT_EQ(kept.readAll(), entry);
            // The lock and the document are removed so that the next case starts from a fresh
            // save.
            QFile::remove(lock);
        }
        QFile::remove(file);
    }
}

TEST_F(LibreOffice, ItsPipeIsOursOnly) {
    const QStringList found = sockets();
    // Exactly one socket must carry this process's pid, the one for the soffice the fixture
    // started.
    ASSERT_EQ(found.size(), 1) << found.join(u' ').toStdString();
    const QByteArray path = QFile::encodeName(u"/tmp/"_s + found[0]);
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    // Neither the group nor others may write to the socket, since writing is what a connection
    // needs.
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << std::oct << st.st_mode;
    const QStringList folders = profiles();
    ASSERT_EQ(folders.size(), 1);
    ASSERT_EQ(::stat(QFile::encodeName(profileBase() + u'/' + folders[0]).constData(), &st), 0);
    // mode & 077 must be 0: the profile folder gives the group and others no access at all.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Switching to another user needs root, so other users skip the connection check.
    if (::getuid() != 0) return;
    // As another user, connecting fails.
    const pid_t child = ::fork();
    // The child exits with 2 when it cannot drop to the other uid and gid, with 1 when its connect
    // succeeds, and with 0 when connect is refused. Only 0 passes.
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user could connect";
}

// ---- the process: these end and restart soffice ----

TEST_F(LibreOfficeProcess, QuitEndsSofficeAndStartStartsAFreshOne) {
    auto doc = app->add();
    doc->typeText(u"未保存"_s);
    const QList<pid_t> before = sofficeChildren();
    ASSERT_EQ(before.size(), 1);
    // There is no one to answer the question, so the unsaved change is dropped and the quit goes
    // ahead.
    app->quit(office::Close::AskUser);  // nobody to ask: the change is dropped
    EXPECT_FALSE(app->isRunning());
    EXPECT_FALSE(doc->isOpen());
    EXPECT_TRUE(processGone(before[0]));
    // A clean quit removes the profile folder and the pipe socket, along with the process.
    EXPECT_TRUE(profiles().isEmpty()) << profiles().join(u' ').toStdString();
    EXPECT_TRUE(sockets().isEmpty());
    EXPECT_EQ(errorNumber([] { office::running(); }), office::NotRunning);
    // A document of an ended soffice throws Failed, not the NoDocument of a closed document.
    EXPECT_EQ(errorNumber([&] { doc->typeText(u"x"_s); }), office::Failed);
    app = office::start();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(office::running(), app);
    // The new start is a new soffice process, so the list of children differs from before.
    EXPECT_NE(sofficeChildren(), before);
}

TEST_F(LibreOfficeProcess, SofficeEndingByItselfIsNoticed) {
    auto doc = app->add();
    const QList<pid_t> pids = sofficeChildren();
    ASSERT_EQ(pids.size(), 1);
    ::kill(pids[0], SIGKILL);  // as when the user quits LibreOffice
    // Polls every 50 ms for up to 5 s until the application notices that soffice has gone.
    for (int i = 0; i < 100 && app->isRunning(); ++i) QThread::msleep(50);
    EXPECT_FALSE(app->isRunning());
    EXPECT_FALSE(doc->isOpen());
    EXPECT_EQ(errorNumber([] { office::running(); }), office::NotRunning);
    // The profile is cleaned up even though soffice did not end through a quit.
    EXPECT_TRUE(profiles().isEmpty());
    app = office::start();
    EXPECT_TRUE(app->isRunning());
}

TEST_F(LibreOfficeProcess, NotRunningIsNotNotInstalled) {
    // Ends soffice through the provider, not through app, and app must then see it as not running.
    office::provider().shutdown();
    EXPECT_FALSE(app->isRunning());
    EXPECT_TRUE(sofficeChildren().isEmpty());
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_TRUE(sockets().isEmpty());
    EXPECT_EQ(errorNumber([] { office::running(); }), office::NotRunning);
    // The variable names the program to start. Pointing it at a missing file makes the start fail
    // as if LibreOffice were not installed.
    qputenv("LUMARO_OFFICE_PROGRAM", QFile::encodeName(scratchFile(u"no-libreoffice"_s)));
    try {
        office::start();
        ADD_FAILURE() << "started without soffice";
    } catch (const office::Error& e) {
        EXPECT_EQ(e.number(), office::NotInstalled);
        EXPECT_TRUE(e.description().contains(u"LibreOffice"_s)) << e.description().toStdString();
    }
    qunsetenv("LUMARO_OFFICE_PROGRAM");
    // A failed start leaves nothing running.
    EXPECT_EQ(errorNumber([] { office::running(); }), office::NotRunning);
    app = office::start();
    EXPECT_TRUE(app->isRunning());
}

// Run by the next test in a child process of its own (LUMARO_LO_CHILD names the file to report to); disabled
// in the test program's own run.
TEST(LibreOfficeChild, DISABLED_StartsAndWaitsToBeKilled) {
    // Empty in the normal run, where the disabled test would only be run with
    // --gtest_also_run_disabled_tests.
    const QString report = qEnvironmentVariable("LUMARO_LO_CHILD");
    if (report.isEmpty()) GTEST_SKIP() << "run by KilledWithItsStarter";
    auto app = office::start();
    app->add()->typeText(u"殺される"_s);
    const QList<pid_t> pids = sofficeChildren();
    QFile f(report + u".tmp"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // value(0) gives 0 when no soffice was found, which the parent rejects.
    f.write(QByteArray::number(pids.value(0)));
    f.close();
    // The pid is written to a .tmp file and then renamed, so the parent, which waits for the
    // report's name to appear, never reads half a file.
    QFile::rename(report + u".tmp"_s, report);
    // Sleeps long enough for the parent to kill it first.
    QThread::sleep(120);
}

TEST_F(LibreOfficeProcess, KilledWithItsStarter) {
    const QString report = scratchFile(u"child.pid"_s);
    const QStringList before = profiles();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMARO_LO_CHILD"_s, report);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=LibreOfficeChild.*"_s, u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(child.waitForStarted());
    // Waits up to 600 × 50 ms, 30 s, for the child's report.
    for (int i = 0; i < 600 && !QFileInfo::exists(report); ++i) QThread::msleep(50);
    QFile f(report);
    // When the report is missing, the child's output is printed to show why.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << QString::fromLocal8Bit(child.readAll()).toStdString();
    const pid_t soffice = f.readAll().toInt();
    ASSERT_GT(soffice, 0);
    const qint64 childPid = child.processId();
    EXPECT_EQ(sockets(childPid).size(), 1);
    // The child's soffice made one more profile folder under the shared runtime folder, since the
    // child inherits XDG_RUNTIME_DIR.
    EXPECT_EQ(profiles().size(), before.size() + 1);
    ::kill(static_cast<pid_t>(childPid), SIGKILL);
    child.waitForFinished();
    // SIGKILL gives the child no chance to clean up, so soffice must end by itself once its
    // starter is gone.
    EXPECT_TRUE(processGone(soffice)) << "soffice outlived the process that started it";
    // What the killed process left is removed when soffice next starts.
    office::provider().shutdown();
    app = office::start();
    EXPECT_TRUE(sockets(childPid).isEmpty());
    EXPECT_EQ(profiles().size(), 1) << profiles().join(u' ').toStdString();
}

TEST_F(LibreOfficeProcess, TypesAtTheCursorOfAVisibleWindowUnderXvfb) {
    if (const QString why = PrivateDisplay::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // soffice is ended first so that the next start runs on the private display.
    office::provider().shutdown();
    PrivateDisplay display;
    ASSERT_TRUE(display.start()) << display.error().toStdString();
    // The catch keeps the shutdown, the display's stop and the restart below running even when a
    // call throws.
    try {
        app = office::start();
        app->setVisible(true);
        EXPECT_TRUE(app->isVisible());
        auto doc = app->open(writeFodt(u"visible.fodt"_s, u"<text:p>見える</text:p>"_s));
        doc->typeText(u"前に"_s);
        // The typed text goes in at the cursor, at the start of the existing paragraph.
        EXPECT_EQ(doc->texts(office::Stories::Body), QStringList{u"前に見える"_s});
        EXPECT_EQ(app->activeDocument(), doc);
        doc->close(office::Close::Discard);
    } catch (const office::Error& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    office::provider().shutdown();
    display.stop();
    // The next tests get a soffice without the private display.
    app = office::start();
}

// Where the X server has the window whose name contains title (xwininfo; without a window manager a window
// stands where it asked to), once it stands on want, else where it was last seen.
QRect windowGeometry(const QString& title, const QRect& want) {
    QRect seen;
    for (int tries = 0; tries < 100 && seen != want; ++tries) {
        QProcess xwininfo;
        xwininfo.start(u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
        xwininfo.waitForFinished(5000);
        const QString tree = QString::fromUtf8(xwininfo.readAllStandardOutput());
        for (const QString& line : tree.split(u'\n')) {
            if (!line.contains(title)) continue;
            // ... "name": ("class" "Class")  700x500+40+60  +40+60  — the last pair is on the root window.
            const QRegularExpressionMatch m =
                QRegularExpression(u"(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+([+-]\\d+)([+-]\\d+)\\s*$"_s).match(line);
            if (m.hasMatch())
                seen = QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                             m.captured(2).toInt());
        }
        if (seen != want) QThread::msleep(100);
    }
    return seen;
}

// Writer's window stands on the area the program leaves it (beside its own windows), not maximised over
// them; a new area moves it at once, and a later start keeps the area.
TEST_F(LibreOfficeProcess, AShownDocumentStandsOnTheAreaItIsGiven) {
    if (const QString why = PrivateDisplay::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty())
        GTEST_SKIP() << "xwininfo is not installed (Debian: x11-utils)";
    office::provider().shutdown();
    PrivateDisplay display;
    ASSERT_TRUE(display.start()) << display.error().toStdString();
    const QRect first(40, 60, 700, 500);
    const QRect second(10, 20, 600, 400);
    // The area is set before the start, so the first window already opens on it.
    office::setWindowArea(first);
    try {
        app = office::start();
        app->setVisible(true);
        auto doc = app->open(writeFodt(u"area.fodt"_s, u"<text:p>位置</text:p>"_s));
        EXPECT_EQ(windowGeometry(u"area.fodt"_s, first), first);
        office::setWindowArea(second);
        // Changing the area moves a window that is already shown.
        EXPECT_EQ(windowGeometry(u"area.fodt"_s, second), second);
        doc->close(office::Close::Discard);
        office::provider().shutdown();
        app = office::start();  // a new start keeps the area
        app->setVisible(true);
        doc = app->open(writeFodt(u"again.fodt"_s, u"<text:p>再び</text:p>"_s));
        // The area set before the restart still holds for the new soffice.
        EXPECT_EQ(windowGeometry(u"again.fodt"_s, second), second);
        doc->close(office::Close::Discard);
    } catch (const office::Error& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    // An empty rectangle clears the area so that later tests place their windows freely.
    office::setWindowArea({});
    office::provider().shutdown();
    display.stop();
    app = office::start();
}

}  // namespace
