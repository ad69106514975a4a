/*
 * Tests PrintDocument's twip-based layout of text boxes, tables, headers, footers and overlays,
 * along with parseTableFormat and markedRuns. Most tests build a document with startDoc, drawing
 * calls and endDoc, then write it with writePdf and read it back through pdftotext via PdfText.
 * They skip when the PDF tools are absent. The other tests check page counts and currentY
 * directly. The read-back checks are about which text lands on which page and in what order, not
 * about exact positions.
 */
#include "platform/print/PrintDocument.h"

#include "platform/print/PdfOutput.h"
#include "platform/print/PrintFonts.h"
#include "platform/print/testing/PdfReadBack.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using print::PrintDocument;
using print::TableColumn;

namespace {

// The document written to a PDF by the layer and read back as text, one entry per page.
class PdfText {
public:
    // Writes only when the document has pages, since writePdf fails on none. The read-back runs on
    // the path either way.
    explicit PdfText(const PrintDocument& doc) {
        const QString path = dir_.filePath(u"out.pdf"_s);
        QString error;
        if (doc.pageCount() > 0) {
            EXPECT_TRUE(print::writePdf(doc, path, &error)) << error.toStdString();
        }
        pages_ = print::testing::pdfPages(path);
    }
    const QStringList& pages() const { return pages_; }
    // The pages joined back together with form feeds, for checks that span the whole document.
    QString all() const { return pages_.join(u'\f'); }

private:
    // Declared before pages_ and kept for the object's whole life, so the file stays in place
    // while the object exists and is removed with it.
    QTemporaryDir dir_;
    QStringList pages_;
};

// GTEST_SKIP returns from the function it is written in, so this macro must sit in the test body
// itself, not in a helper.
#define NEED_PDFTOTEXT()                                                                                  \
    if (const QString missing = print::testing::pdfToolsMissing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString()

TEST(TableFormat, ReadsAlignmentsAndWidths) {
    const struct {
        QString format;
        QList<std::pair<Qt::Alignment, double>> columns;
    } cases[] = {
        {u"^+1200|<+3000"_s, {{Qt::AlignHCenter, 1200}, {Qt::AlignLeft, 3000}}},
        {u">800"_s, {{Qt::AlignRight, 800}}},
        {u"<+1234.5|^|"_s, {{Qt::AlignLeft, 1234.5}, {Qt::AlignHCenter, 0}, {Qt::AlignLeft, 0}}},
        {u""_s, {}},
    };
    // '|' separates columns. '<', '^' and '>' align left, centre and right, and a column with no
    // width gets 0. For example, "<+1234.5|^|" gives three columns, the last an empty one, aligned
    // left at 0.
    for (const auto& c : cases) {
        const QList<TableColumn> columns = print::parseTableFormat(c.format);
        ASSERT_EQ(columns.size(), c.columns.size()) << c.format.toStdString();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].align, c.columns[i].first) << c.format.toStdString();
            EXPECT_DOUBLE_EQ(columns[i].width, c.columns[i].second) << c.format.toStdString();
        }
    }
}

TEST(PrintDocument, PaperAndOrientationGiveThePageSize) {
    PrintDocument doc;
    // A4 by default: 210 mm at 1440 twips an inch is 210 / 25.4 × 1440 ≈ 11906.
    EXPECT_NEAR(doc.pageWidth(), 11906, 2);  // A4: 210 mm
    EXPECT_NEAR(doc.pageHeight(), 16838, 2);
    doc.setPageSetup({13, print::Orientation::Landscape});  // JIS B5 turned
    // Turned, the long side runs across the page: 14572 wide and 10318 high.
    EXPECT_NEAR(doc.pageWidth(), 14572, 3);
    EXPECT_NEAR(doc.pageHeight(), 10318, 3);
}

TEST(PrintDocument, AMeasuredTextBoxDrawsNothingAndGivesTheWrappedHeight) {
    PrintDocument doc;
    doc.setFontSize(10);
    // One line's spacing for the document's font at 10 points, taken from Qt's metrics for the
    // font twipsFont gives.
    const double line = QFontMetricsF(print::twipsFont(doc.fontName(), 10)).lineSpacing();
    EXPECT_NEAR(doc.textBox(u"あ"_s, 0, 0, 1000, 0, true, true), line, 1);
    EXPECT_NEAR(doc.textHeight(), line, 1);
    // Twenty full-width characters of 200 twips each in 1000 twips: four or five to a line.
    const QString long20 = QString(20, QChar(u'あ'));
    // 10 points is 200 twips per full-width character, so 1000 twips hold five. Twenty characters
    // then take four lines, or five when a character does not quite fit.
    const double wrapped = doc.textBox(long20, 0, 0, 1000, 0, true, true);
    EXPECT_GE(wrapped, 4 * line - 1);
    EXPECT_LE(wrapped, 5 * line + 1);
    // A width large enough for all twenty characters on one line.
    EXPECT_NEAR(doc.textBox(long20, 0, 0, 100000, 0, true, true), line, 1);
    EXPECT_NEAR(doc.textBox(long20, 0, 0, 1000, 0, false, true), line, 1);  // not wrapped
    // Both \n and \r\n end a line, giving three lines.
    EXPECT_NEAR(doc.textBox(u"一\n二\r\n三"_s, 0, 0, 5000, 0, true, true), 3 * line, 1);
    // Larger type takes more room.
    doc.setFontSize(20);
    // At 20 points each character is 400 twips, so two fit on a line and twenty take about ten
    // lines, well over 1.5 times the 10-point height.
    EXPECT_GT(doc.textBox(long20, 0, 0, 1000, 0, true, true), wrapped * 1.5);
    EXPECT_EQ(doc.pageCount(), 0);  // measuring starts no page
}

TEST(PrintDocument, TextBoxesHeaderAndFooterComeOutOnTheirPages) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    // '|' separates the parts of a header; read back, the parts come out in order with space
    // between them.
    doc.header = u"Lumaro Address Book||2026/12/14 10:00"_s;
    // %d becomes each page's own number: 1, then 2.
    doc.footer = u"顧客名簿||%d ページ"_s;
    doc.startDoc();
    doc.textBox(u"髙橋 ① ㈱ 山田商店"_s, 1440, 2000, 6000, 0);
    // Measured only: the text takes room, but it never reaches the PDF.
    doc.textBox(u"measured only"_s, 1440, 3000, 6000, 0, true, true);
    doc.newPage();
    doc.textBox(u"二枚目"_s, 1440, 2000, 6000, 0);
    doc.endDoc();
    const PdfText pdf(doc);
    ASSERT_EQ(pdf.pages().size(), 2);
    EXPECT_TRUE(pdf.pages()[0].contains(u"髙橋 ① ㈱ 山田商店"_s)) << pdf.pages()[0].toStdString();
    EXPECT_FALSE(pdf.all().contains(u"measured only"_s));
    for (int p = 0; p < 2; ++p) {
        const QString& page = pdf.pages()[p];
        // The header and the footer repeat on both pages.
        EXPECT_TRUE(page.contains(QRegularExpression(u"Lumaro Address Book\\s+2026/12/14 10:00"_s))) << page.toStdString();
        EXPECT_TRUE(page.contains(QRegularExpression(u"顧客名簿\\s+%1 ページ"_s.arg(p + 1)))) << page.toStdString();
    }
}

TEST(PrintDocument, BoldGroupsOfTheHeaderPrintWithoutTheirMarkup) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    // Three groups: a blank one, a bold one and an empty one. Read back, only the bold group's
    // text is left, with the braces and \b gone.
    doc.header = u"{ }|{\\b宛名印刷}|{}"_s;
    doc.startDoc();
    doc.endDoc();
    const PdfText pdf(doc);
    ASSERT_EQ(pdf.pages().size(), 1);
    EXPECT_EQ(pdf.pages()[0].trimmed(), u"宛名印刷"_s);
    // markedRuns splits the text at a braced group into before, inside and after, and marks only
    // the \b group as bold.
    const QList<print::TextRun> runs = print::markedRuns(u"左{\\b 太字}右"_s);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].text, u"太字"_s);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_FALSE(runs[2].bold);
}

TEST(PrintDocument, ABarInACellStaysInItsColumn) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    doc.startDoc();
    // Three left-aligned columns, each 2500 twips wide.
    const QList<TableColumn> columns = print::parseTableFormat(u"<+2500|<+2500|<+2500"_s);
    // The cells hold '|' to show that a bar in cell text stays text and is not read as a column
    // break.
    doc.addTable(columns, {u"氏名"_s, u"会社"_s, u"メモ"_s}, {{u"A|B"_s, u"株式会社|山田"_s, u"末尾"_s}});
    doc.endDoc();
    const PdfText pdf(doc);
    const QStringList lines = pdf.all().split(u'\n');
    // Finds the body row by its first cell.
    const auto row = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"A|B"_s); });
    ASSERT_NE(row, lines.end()) << pdf.all().toStdString();
    // Each text starts in its own column: the third column's text after both others.
    EXPECT_TRUE(row->contains(QRegularExpression(u"A\\|B\\s+株式会社\\|山田\\s+末尾"_s))) << row->toStdString();
    const auto head = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"氏名"_s); });
    ASSERT_NE(head, lines.end());
    // The third column's header and body text start at the same index in their read-back lines,
    // because the columns line up.
    EXPECT_EQ(head->indexOf(u"メモ"_s), row->indexOf(u"末尾"_s));
}

TEST(PrintDocument, ALongTableGoesOnNewPagesWithItsHeaderRepeated) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    doc.startDoc();
    QList<QStringList> body;
    // 120 rows, more than one page holds.
    for (int i = 1; i <= 120; ++i) body << QStringList{u"行%1"_s.arg(i), u"値%1"_s.arg(i)};
    doc.addTable(print::parseTableFormat(u"<3000|<3000"_s), {u"項目名"_s, u"内容"_s}, body);
    doc.endDoc();
    // Checked before writing, so the read-back's page count can be compared with it.
    ASSERT_GT(doc.pageCount(), 1);
    const PdfText pdf(doc);
    ASSERT_EQ(pdf.pages().size(), doc.pageCount());
    // The last row number read. Each row matched must be the next one after it.
    int seen = 0;
    for (const QString& page : pdf.pages()) {
        // The header row repeats on every page.
        EXPECT_TRUE(page.contains(u"項目名"_s));
        // The rows follow on, none lost or doubled across the breaks.
        for (const QString& line : page.split(u'\n')) {
            const QRegularExpressionMatch m = QRegularExpression(u"行(\\d+)\\s+値(\\d+)"_s).match(line);
            if (!m.hasMatch()) continue;
            EXPECT_EQ(m.captured(1).toInt(), seen + 1);
            EXPECT_EQ(m.captured(2).toInt(), seen + 1);
            seen = m.captured(1).toInt();
        }
    }
    // All 120 rows were read.
    EXPECT_EQ(seen, 120);
    // The layout stops above the bottom margin; currentY counts twips down the page.
    EXPECT_LE(doc.currentY, doc.pageHeight() - doc.marginBottom);
}

TEST(PrintDocument, TablesFollowOneAnotherDownThePage) {
    PrintDocument doc;
    doc.startDoc();
    // currentY is where the next table starts.
    const double top = doc.currentY;
    // A header row only, with no body rows.
    doc.addTable(print::parseTableFormat(u"^+3000"_s), {u"題"_s}, {});
    const double afterHeader = doc.currentY;
    EXPECT_GT(afterHeader, top);
    doc.addTable(print::parseTableFormat(u"<+3000"_s), {}, {{u"一行"_s}});
    // One header line and one body line move currentY down by the same amount.
    EXPECT_NEAR(doc.currentY - afterHeader, afterHeader - top, 1);  // rows of one line are alike
    // Both tables fit on the first page.
    EXPECT_EQ(doc.pageCount(), 1);
}

TEST(PrintDocument, PageNumbersDrawnOverFinishedPages) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    // startDoc opens page 1, and the two newPage calls bring the count to 3.
    doc.startDoc();
    doc.newPage();
    doc.newPage();
    doc.endDoc();
    for (int p = 1; p <= doc.pageCount(); ++p) {
        // Reopens the finished page p (counted from 1) to draw on top of it.
        doc.startOverlay(p);
        doc.currentX = doc.marginLeft;
        // 300 twips above the top margin.
        doc.currentY = doc.marginTop - 300;
        doc.printText(u"ページ：%1/%2"_s.arg(p).arg(doc.pageCount()));
        doc.endOverlay();
    }
    EXPECT_EQ(doc.pageCount(), 3);
    const PdfText pdf(doc);
    ASSERT_EQ(pdf.pages().size(), 3);
    // No header or footer is set, so each page holds only its number.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(pdf.pages()[p].trimmed(), u"ページ：%1/3"_s.arg(p + 1));
}

TEST(PrintDocument, APlainTextFlowsOverPagesAsWritten) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << u"第%1行 ご案内"_s.arg(i);
    // setText lays out the whole text by itself, without startDoc; the lines are joined with \r\n.
    doc.setText(lines.join(u"\r\n"_s));
    // 150 lines are more than one page holds.
    ASSERT_GT(doc.pageCount(), 1);
    const PdfText pdf(doc);
    QStringList read;
    for (const QString& page : pdf.pages())
        for (const QString& line : page.split(u'\n'))
            if (!line.trimmed().isEmpty()) read << line.trimmed();
    EXPECT_EQ(read, lines);  // nothing added, nothing lost, in order
}

TEST(PrintDocument, StartingAgainDropsTheOldPages) {
    PrintDocument doc;
    doc.startDoc();
    // startDoc opens page 1, and newPage makes it 2.
    doc.newPage();
    EXPECT_EQ(doc.pageCount(), 2);
    // Calling startDoc again drops both pages and opens a new first one.
    doc.startDoc();
    EXPECT_EQ(doc.pageCount(), 1);
    // clear leaves no pages at all.
    doc.clear();
    EXPECT_EQ(doc.pageCount(), 0);
    doc.startOverlay(5);  // no such page: drawing goes on as before
    // Drawing with no page open starts one.
    doc.textBox(u"x"_s, 0, 0, 100, 0);
    EXPECT_EQ(doc.pageCount(), 1);
}

// Characters beyond 16 bits (surrogate pairs) come back out of the PDF as text; blanks and line ends are
// dropped from what is read: only which characters came out counts, in order.
QString withoutBlanks(QString text) {
    // Static, so the pattern is built once for all calls.
    static const QRegularExpression blank(u"\\s"_s);
    return text.remove(blank);
}

TEST(PrintDocument, CharactersBeyond16BitsReadBackAsText) {
    NEED_PDFTOTEXT();
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"among others", u"A😀B𠮷Cあ"_s},
        {"first on the page and repeated", u"𠮷野家の𠮷と😀😀"_s},
        {"only such characters", u"😀𠮷"_s},
    };
    // A fresh document per case, so each case reads back on its own.
    for (const auto& c : cases) {
        PrintDocument doc;
        doc.setText(c.text);
        // The case texts hold no blanks, so once the read-back is stripped of its blanks it must
        // equal the text exactly.
        EXPECT_EQ(withoutBlanks(PdfText(doc).all()), c.text) << c.name;
    }
}

TEST(PrintDocument, CharactersBeyond16BitsReadBackOverPagesAndInSeveralSizes) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    // The header's middle part holds a character beyond 16 bits and repeats on each page.
    doc.header = u"|😀 ご案内|"_s;
    doc.startDoc();
    // The first text is at 20 points. The size then drops to 9 before the second page.
    doc.setFontSize(20);
    doc.printText(u"𠮷田様"_s);
    doc.setFontSize(9);
    doc.newPage();
    doc.printText(u"二枚目の𠮷と😀"_s);
    doc.endDoc();
    const PdfText pdf(doc);
    ASSERT_EQ(pdf.pages().size(), 2);
    // The header comes first, then the page's own text.
    EXPECT_EQ(withoutBlanks(pdf.pages()[0]), u"😀ご案内𠮷田様"_s);
    EXPECT_EQ(withoutBlanks(pdf.pages()[1]), u"😀ご案内二枚目の𠮷と😀"_s);
}

TEST(PrintDocument, APdfWithoutCharactersBeyond16BitsIsLeftAsWritten) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    doc.setText(u"山田 太郎 様"_s);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"out.pdf"_s));
    QString error;
    // The text here stays within 16 bits.
    ASSERT_TRUE(print::writePdf(doc, file.fileName(), &error)) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A "/Prev" entry in a trailer points back to an earlier cross-reference section, as an
    // appended incremental update has. Its absence shows that the file was left as first written.
    EXPECT_FALSE(file.readAll().contains("/Prev"));  // no update appended
    EXPECT_EQ(print::testing::pdfFacts(file.fileName()).pages, 1);
}

}  // namespace
