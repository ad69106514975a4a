#include "platform/print/HtmlPages.h"

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/print/LocalTextDocument.h"
#include "platform/print/PdfOutput.h"

#include "platform/print/testing/PdfReadBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QMarginsF kInch(1440, 1440, 1440, 1440);

class HtmlPagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (const QString missing = print::testing::pdfToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    // The pages as a PDF, through the print layer's own output.
    QString writePdf(const print::PageSource& pages) {
        const QString path = dir.filePath(u"out.pdf"_s);
        QString error;
        EXPECT_TRUE(print::writePdf(pages, path, &error)) << error.toStdString();
        return path;
    }

    QString pdfText(const print::PageSource& pages) { return print::testing::pdfText(writePdf(pages)); }
    // The words of the last PDF written and their boxes in points.
    QHash<QString, QRectF> wordBoxes() { return print::testing::pdfWordBoxes(dir.filePath(u"out.pdf"_s)); }
    static int pdfPages(const QString& path) { return print::testing::pdfFacts(path).pages; }

    // A 96 × 96 red square: one inch as a browser shows it.
    QString redImage(const QString& name) {
        QImage red(96, 96, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString path = dir.filePath(name);
        red.save(path);
        return path;
    }
};

// Page 0 at 72 dots an inch (a dot is 20 twips).
QImage renderFirstPage(const print::PageSource& pages) {
    const QSizeF twips = print::pageSizeTwips(pages.pageSetup());
    QImage image((twips / 20).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(1 / 20.0, 1 / 20.0);
    pages.paintPage(painter, 0);
    return image;
}

int redColumns(const QImage& image, int row) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, row);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
    }
    return n;
}

TEST_F(HtmlPagesTest, JapaneseTextComesBackAtItsPlaceAndSize) {
    print::HtmlPages pages({}, kInch);
    pages.setHtml(u"<p style=\"font-size:12pt\">宛名 山田髙太郎 様</p><p style=\"font-size:24pt\">株式会社①</p>"
                  u"<script>document.write('SCRIPTRAN')</script><p>以上</p>"_s);
    const QString text = pdfText(pages);
    EXPECT_TRUE(text.contains(u"山田髙太郎"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"株式会社①"_s));
    EXPECT_TRUE(text.contains(u"以上"_s));
    EXPECT_FALSE(text.contains(u"SCRIPTRAN"_s));  // a script is neither run nor shown
    EXPECT_FALSE(text.contains(u"document"_s));

    // Word boxes in points: the text starts at the one-inch margin, at 12 and 24 points.
    const QHash<QString, QRectF> words = wordBoxes();
    ASSERT_TRUE(words.contains(u"宛名"_s) && words.contains(u"株式会社①"_s));
    EXPECT_NEAR(words[u"宛名"_s].left(), 72, 1);
    EXPECT_GT(words[u"宛名"_s].top(), 72);
    EXPECT_LT(words[u"宛名"_s].top(), 72 + 12);
    EXPECT_NEAR(words[u"宛名"_s].width(), 24, 1.5);  // two full-width characters of 12 points
    EXPECT_NEAR(words[u"株式会社①"_s].width(), 5 * 24, 4);
}

TEST_F(HtmlPagesTest, ALongPageFlowsOverPagesWithNothingAdded) {
    QString html;
    for (int i = 1; i <= 200; ++i) html += u"<p>第"_s + QString::number(i) + u"行</p>"_s;
    print::HtmlPages pages({}, kInch);
    pages.setHtml(html);
    ASSERT_GT(pages.pageCount(), 2);
    const QString text = pdfText(pages);
    EXPECT_EQ(pdfPages(dir.filePath(u"out.pdf"_s)), pages.pageCount());
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed().remove(u'\f');
        if (!t.isEmpty()) lines << t;
    }
    QStringList expected;
    for (int i = 1; i <= 200; ++i) expected << u"第"_s + QString::number(i) + u"行"_s;
    EXPECT_EQ(lines, expected);  // every line once, in order, and no page number
}

TEST_F(HtmlPagesTest, PlainTextIsShownAsWritten) {
    print::HtmlPages pages({9, print::Orientation::Landscape}, kInch);
    pages.setPlainText(u"一行目\n二行目 <b>太字</b>\n\n四行目 &amp;"_s, u"VL Gothic"_s, 10.5);
    const QString text = pdfText(pages);
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().remove(u'\f').isEmpty()) lines << line.trimmed();
    EXPECT_EQ(lines, (QStringList{u"一行目"_s, u"二行目 <b>太字</b>"_s, u"四行目 &amp;"_s}));
    // The empty line keeps its place, and the text is 10.5 points.
    const QHash<QString, QRectF> words = wordBoxes();
    const double step = words[u"二行目"_s].top() - words[u"一行目"_s].top();
    EXPECT_GE(step, 10.5);
    EXPECT_LT(step, 10.5 * 1.6);
    EXPECT_NEAR(words[u"四行目"_s].top() - words[u"二行目"_s].top(), 2 * step, 0.5);
    EXPECT_NEAR(words[u"一行目"_s].width(), 3 * 10.5, 1);
    const auto m = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s)
                       .match(print::testing::runTool(u"pdfinfo"_s, {dir.filePath(u"out.pdf"_s)}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());  // landscape
}

TEST_F(HtmlPagesTest, ImagesComeOnlyFromLocalFiles) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = u"http://127.0.0.1:"_s + QString::number(server.serverPort());
    const QString imageFile = redImage(u"red.png"_s);
    const QString elsewhere = QDir(dir.filePath(u"other"_s)).absolutePath();
    const struct {
        QString src;
        QString baseFolder;
        bool drawn;
    } cases[] = {
        {u"red.png"_s, dir.path(), true},
        {QUrl::fromLocalFile(imageFile).toString(), QString(), true},
        {imageFile, QString(), true},
        {u"red.png"_s, QString(), false},  // relative, with nothing to resolve it against
        {u"red.png"_s, elsewhere, false},
        {remote + u"/red.png"_s, dir.path(), false},
        {u"https://127.0.0.1:"_s + QString::number(server.serverPort()) + u"/red.png"_s, dir.path(), false},
    };
    for (const auto& c : cases) {
        print::HtmlPages pages({}, kInch);
        pages.setHtml(u"<html><head><link rel=\"stylesheet\" href=\""_s + remote + u"/s.css\"></head><body background=\""_s +
                          remote + u"/b.png\"><img src=\""_s + c.src + u"\"></body></html>"_s,
                      c.baseFolder);
        const QImage page = renderFirstPage(pages);
        // At 72 dots an inch the image is an inch square one inch in from the corner.
        EXPECT_EQ(redColumns(page, 72 + 36), c.drawn ? 72 : 0) << c.src.toStdString();
        EXPECT_EQ(redColumns(page, 72 + 80), 0);
        QCoreApplication::processEvents();
        bool timedOut = false;
        EXPECT_FALSE(server.waitForNewConnection(0, &timedOut)) << c.src.toStdString();
    }
}

// A page naming the open book (or its -wal) as a picture or a style sheet: never read, so the engine keeps
// its locks on the book.
TEST_F(HtmlPagesTest, TheOpenBookIsNotReadAsAResource) {
    const QString book = dir.filePath(u"顧客.lmdb"_s);
    const QString connection = db::makeConnectionString(book, {});
    db::catalog::createDatabase(connection);
    db::Connection held(connection);
    held.execute(u"CREATE TABLE T (K LONG)"_s);
    ASSERT_GE(dbtesting::heldLocks(book), 1);

    print::HtmlPages pages({}, kInch);
    pages.setHtml(u"<html><head><link rel=\"stylesheet\" href=\"顧客.lmdb-wal\"></head><body><img src=\""_s + book +
                      u"\"><p>本文</p></body></html>"_s,
                  dir.path());
    EXPECT_TRUE(pdfText(pages).contains(u"本文"_s));
    EXPECT_GE(dbtesting::heldLocks(book), 1);
    EXPECT_GE(dbtesting::heldLocks(book + u"-shm"_s), 1);
}

// A picture that is no regular file (a FIFO, a device, a link to a FIFO) or beyond the bound prints blank,
// and nothing waits on it: a watchdog feeds a FIFO waited on, so a regression fails instead of hanging.
TEST_F(HtmlPagesTest, APictureThatIsNoFileOrBeyondItsBoundPrintsBlank) {
    const files::testing::UnfitFiles unfit(dir.path(), 0);
    ASSERT_TRUE(unfit.made());
    const QString large = redImage(u"large.png"_s);  // a picture still by its first bytes
    ASSERT_EQ(::truncate(QFile::encodeName(large).constData(), print::LocalTextDocument::kMaxResourceBytes + 1), 0);
    const QStringList pictures = unfit.notRegular() << large;
    for (const QString& src : pictures) {
        const files::testing::FifoWatchdog watchdog({unfit.fifo});
        print::HtmlPages pages({}, kInch);
        pages.setHtml(u"<html><body><img src=\""_s + src + u"\"></body></html>"_s, QString());
        EXPECT_EQ(redColumns(renderFirstPage(pages), 72 + 36), 0) << src.toStdString();
        EXPECT_FALSE(watchdog.fired()) << src.toStdString();
    }
}

TEST_F(HtmlPagesTest, CharactersBeyond16BitsReadBackAsText) {
    print::HtmlPages pages({9, print::Orientation::Portrait}, kInch);
    pages.setHtml(u"<p>𠮷田 <b>太郎</b> 様</p><p style=\"font-size:24pt\">😀 ありがとう 𠮷</p>"_s);
    static const QRegularExpression blank(u"\\s"_s);
    EXPECT_EQ(pdfText(pages).remove(blank), u"𠮷田太郎様😀ありがとう𠮷"_s);
}

}  // namespace
