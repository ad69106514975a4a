/*
 * Checks writePdf against real files. Each paper code and orientation must give its page size in
 * points, and the text of each page must read back. Drawing is measured in twips from the page
 * corner. Each failure (a path that cannot be created, a disk that fills, no pages, a stop asked
 * for by the callback) must return false with a reason and leave no file behind. LinePages
 * supplies the pages, and pdfFacts, pdfText and runTool read the results back out of the fixture's
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/files/testing/SmallDisk.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/tests/PrintTestPages.h"

using namespace print;
using namespace print::testing;

namespace {

// A paper code and the page size expected for it in portrait, in points; landscape expects the
// same pair transposed.
struct PaperCase {
    int code;
    QSize portraitPoints;
};
// These sizes are compared exactly with the size pdfFacts reads, so a page off by one point fails.
const PaperCase kPapers[] = {
    {9, {595, 842}}, {11, {420, 595}}, {13, {516, 729}}, {12, {729, 1032}}, {8, {842, 1191}},
    {43, {284, 419}}, {73, {340, 666}},  // the card papers: Japanese postcard (100 x 148 mm), envelope 長形3号
};

class PdfOutputTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Every file named here lies in the fixture's temporary folder, which is removed along with
    // the fixture.
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PdfOutputTest, EveryPaperAndOrientationGivesItsPageSize) {
    for (const PaperCase& paper : kPapers) {
        for (Orientation orientation : {Orientation::Portrait, Orientation::Landscape}) {
            // Folds the code and the orientation into one number, so a failure shows which pair it
            // came from.
            SCOPED_TRACE(paper.code * 10 + static_cast<int>(orientation));
            // The same name is used in every round, so each write replaces the file from the round
            // before.
            const QString file = path(QStringLiteral("paper.pdf"));
            QString error;
            ASSERT_TRUE(writePdf(LinePages(2, {paper.code, orientation}), file, &error))
                << error.toStdString();
            const PdfFacts facts = pdfFacts(file);
            EXPECT_EQ(facts.pages, 2);
            // Landscape swaps width and height: for example, 595 x 842 becomes 842 x 595.
            EXPECT_EQ(facts.points, orientation == Orientation::Landscape ? paper.portraitPoints.transposed()
                                                                          : paper.portraitPoints);
        }
    }
}

TEST_F(PdfOutputTest, JapaneseTextOfEveryPageReadsBack) {
    const QString file = path(QStringLiteral("text.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(LinePages(3, {13, Orientation::Landscape}), file, &error)) << error.toStdString();
    // pdftotext ends each page with a form feed. Splitting on it and dropping empty parts gives
    // one string per page.
    const QStringList pages = pdfText(file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    // Page numbers in the text count from 1, while i counts from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("ページ %1 日本語の宛名").arg(i + 1)))
            << pages[i].toStdString();
}

// The painter is scaled so that a twip is a twip: the one-inch frame lands one inch (72 pt) in.
TEST_F(PdfOutputTest, DrawsInTwipsFromThePageCorner) {
    const QString file = path(QStringLiteral("bbox.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(LinePages(1, {9, Orientation::Portrait}), file, &error));
    // With -bbox, pdftotext lists each word with its box in points. The '-' sends that list to
    // standard output, which runTool returns.
    const QString box =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // The text's left edge is at 1800 twips = 90 pt.
    const auto word = QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"")).match(box);
    // Only the first box in the output is matched, and its xMin is that word's left edge.
    ASSERT_TRUE(word.hasMatch()) << box.toStdString();
    EXPECT_NEAR(word.captured(1).toDouble(), 90.0, 1.5);
}

TEST_F(PdfOutputTest, UnwritablePathFailsWithTheReason) {
    // The folder does not exist, so the file cannot be created.
    const QString file = path(QStringLiteral("missing-folder/out.pdf"));
    QString error;
    EXPECT_FALSE(writePdf(LinePages(1, {}), file, &error));
    // The reason must name the path that failed.
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// A disk with room for part of the file: Qt's writer goes on past the writes it refuses and would leave a
// cut file called written (faxed, printed as a broken letter). It is said not written, the disk named as why,
// and nothing is left; with room enough the same pages are written.
TEST_F(PdfOutputTest, AFileTheDiskCutsShortIsNotWritten) {
    // A 1 MiB disk. When one cannot be made, missing() says why and the test is skipped.
    files::testing::SmallDisk disk(1024 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const LinePages pages(400, {});
    const QString whole = path(QStringLiteral("whole.pdf"));
    // Writes a reference copy to the ordinary disk. The size check below shows that these 400
    // pages need more than 64 KiB, which is more than any free space tried below.
    ASSERT_TRUE(writePdf(pages, whole, nullptr));
    ASSERT_GT(QFileInfo(whole).size(), 64 * 1024);
    const QString file = QDir(disk.path()).filePath(QStringLiteral("letter.pdf"));
    // The free space left on the small disk before each write runs from none to 32 KiB. Every
    // amount is under the 64 KiB the pages need, so each write must run out part way.
    for (const qint64 leaving : {0, 4096, 8192, 16384, 32768}) {
        SCOPED_TRACE(leaving);
        // The disk is emptied and then filled again, so each round starts with the free space it
        // asks for, whatever the round before left.
        disk.empty();
        ASSERT_TRUE(disk.fill(leaving));
        QString error;
        // Set to None first, so a CannotStore seen afterwards can only have come from writePdf.
        PdfFailure failure = PdfFailure::None;
        EXPECT_FALSE(writePdf(pages, file, &error, {}, &failure));
        EXPECT_EQ(failure, PdfFailure::CannotStore);
        // The whole message is compared, including the path and the disk named as the cause.
        EXPECT_EQ(error, QStringLiteral("PDFファイル「%1」を書き終えられませんでした（ディスクの空きが足りません）。").arg(file));
        EXPECT_FALSE(QFile::exists(file));
    }
    disk.empty();
    // Starts at a failure value, so the None checked afterwards shows that a successful write sets
    // it.
    PdfFailure failure = PdfFailure::Unfit;
    EXPECT_TRUE(writePdf(pages, file, nullptr, {}, &failure));
    EXPECT_EQ(failure, PdfFailure::None);
    QFile a(whole), b(file);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The copy matches the reference in size, so the pages written to the small disk are whole.
    EXPECT_EQ(a.size(), b.size());
}

TEST_F(PdfOutputTest, NoPagesWritesNothing) {
    const QString file = path(QStringLiteral("empty.pdf"));
    QString error;
    // Zero pages is a failure with a reason, not an empty PDF.
    EXPECT_FALSE(writePdf(LinePages(0, {}), file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PdfOutputTest, StoppedRunLeavesNoFile) {
    const QString file = path(QStringLiteral("stopped.pdf"));
    QList<int> asked;
    QString error;
    // The callback gets 1-based page numbers. It returns false at page 3, and the run asks about
    // no page after that.
    EXPECT_FALSE(writePdf(LinePages(5, {}), file, &error, [&](int page) {
        asked << page;
        return page < 3;
    }));
    EXPECT_EQ(asked, (QList<int>{1, 2, 3}));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
