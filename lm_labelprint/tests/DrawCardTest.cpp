/*
 * Tests for DrawCard, which lays out up to twenty numbered text items on a card of a
 * PrintDocument. Init lowers every item's start font size by the same number of points until all
 * items fit the inner height. OutputCard draws the items stacked from the top, shrinking any text
 * that will not wrap into its allowed lines. The expected values are measured on separate scratch
 * documents. Where a test reads the output back from a PDF, it is skipped if the PDF tools are
 * missing.
 */
#include "lm_labelprint/lm_labelprint.h"

#include "platform/print/PdfOutput.h"
#include "platform/print/PrintDocument.h"
#include "platform/print/testing/PdfReadBack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;
using print::PrintDocument;

namespace {

// Skips the calling test and gives the reason the tools are missing.
#define NEED_PDFTOTEXT()                                                                                  \
    if (const QString missing = print::testing::pdfToolsMissing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString()

// What the print layer measures, on a document of its own.
double height(double size, const QString& text, double width) {
    // The measurement uses a separate document, so the card's document keeps its font size. The
    // result is rounded to whole twips so that sums of line heights can be compared exactly.
    PrintDocument scratch;
    scratch.setFontSize(size);
    return std::round(scratch.textBox(text, 0, 0, width, 0, true, true));
}
// One short character in a wide box gives the height of a single line.
double lineHeight(double size) { return height(size, u"あ"_s, 1000); }

// The largest size from start down to 5 at which text wraps into the allowed lines of the width.
int largestFitting(const QString& text, double width, int allowed, int start) {
    // Characters per line are judged from the first character's width, which assumes all
    // characters are equally wide, as with repeated 'あ'. The loop stops above 5, so 5 is returned
    // when no larger size fits.
    PrintDocument scratch;
    for (int size = start; size > 5; --size) {
        scratch.setFontSize(size);
        const double perLine = std::floor(width / scratch.textWidth(text.left(1)));
        if (std::ceil(static_cast<double>(text.size()) / perLine) <= allowed) return size;
    }
    return 5;
}

// A card of one item whose inner size is width x height (margins of 100 twips all round).
struct OneItemCard {
    // The card is 200 twips larger than the inner size because of the 100-twip margins. There is
    // one item, and the minimum font size is 5.
    OneItemCard(double width, double height, int rowMargin, int start, int lines) : card(doc) {
        doc.startDoc();
        card.SetMinDrowFont(5);
        card.SetCardSize(width + 200, height + 200);
        card.SetItemSize(1);
        card.SetRowMargin(1, rowMargin);
        card.SetStartFontSize(1, start);
        card.SetValidateRows(1, lines);
        card.SetMargin(100, 100, 100, 100);
    }
    // doc is declared before card, so it is built first and outlives the card that is given it.
    PrintDocument doc;
    DrawCard card;
};

QString pdfOf(const PrintDocument& doc, const QTemporaryDir& dir) {
    const QString path = dir.filePath(u"cards.pdf"_s);
    QString error;
    // An expectation, not an assertion, is used because the function returns a value. A failure is
    // recorded and the path is still returned.
    EXPECT_TRUE(print::writePdf(doc, path, &error)) << error.toStdString();
    return path;
}

// The inner height is one row margin of 10 plus three lines. For example, 10 + 3 × lineHeight(10)
// − 1 is too short at 10 points, so Init settles on 9. A height that is exactly equal fits.
TEST(DrawCardInit, LowersTheStartSizeUntilTheLayoutFitsTheInnerHeight) {
    // Without growing line heights, the cases could not tell sizes apart.
    ASSERT_LT(lineHeight(10), lineHeight(11));
    const struct {
        double innerHeight;
        int size;
    } cases[] = {
        {10 + 3 * lineHeight(14), 14},      // equal to the inner height: fits as it is
        {10 + 3 * lineHeight(14) + 50, 14},
        {10 + 3 * lineHeight(10), 10},      // four points lower
        {10 + 3 * lineHeight(10) - 1, 9},
        {10 + 3 * lineHeight(5) - 1, 5},    // never fits: stops at the minimum
        {5, 5},                             // the row margin alone is taller than the card
        {-300, 5},                          // margins larger than the card
    };
    for (const auto& c : cases) {
        OneItemCard t(3000, c.innerHeight, 10, 14, 3);
        t.card.Init();
        EXPECT_EQ(t.doc.fontSize(), c.size) << c.innerHeight;
        t.card.SetDrawData(1, u"山田"_s);
        EXPECT_TRUE(t.card.OutputCard(0, 0));
        EXPECT_EQ(t.doc.fontSize(), c.size) << "a short text is drawn at the size Init left";
    }
}

TEST(DrawCardInit, LowersEveryItemByTheSamePoints) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    doc.startDoc();
    DrawCard card(doc);
    // There is exactly room for one line at 9 and one at 11, so starts of 12 and 14 both drop by
    // three points.
    card.SetCardSize(4000, 20 + lineHeight(9) + lineHeight(11));
    card.SetItemSize(2);
    for (int n : {1, 2}) {
        card.SetRowMargin(n, 10);
        card.SetValidateRows(n, 1);
    }
    card.SetStartFontSize(1, 12);
    card.SetStartFontSize(2, 14);
    card.SetMargin(0, 0, 0, 0);
    card.Init();
    EXPECT_EQ(doc.fontSize(), 11);
    card.SetDrawData(1, u"Alpha"_s);
    card.SetDrawData(2, u"Bravo"_s);
    card.OutputCard(1440, 1440);
    QTemporaryDir dir;
    const auto words = print::testing::pdfWordBoxes(pdfOf(doc, dir));
    ASSERT_TRUE(words.contains(u"Alpha"_s) && words.contains(u"Bravo"_s));
    // The glyph heights should stand about in the ratio 9 : 11.
    EXPECT_NEAR(words[u"Alpha"_s].height() / words[u"Bravo"_s].height(), 9.0 / 11.0, 0.03);
}

TEST(DrawCardFitting, ALongTextShrinksUntilItWrapsIntoItsLines) {
    NEED_PDFTOTEXT();
    const QString thirty(30, QChar(u'あ'));
    const struct {
        QString text;
        int lines;
        int size;
    } cases[] = {
        {thirty, 1, largestFitting(thirty, 4000, 1, 14)},
        {thirty, 2, largestFitting(thirty, 4000, 2, 14)},
        {thirty, 3, largestFitting(thirty, 4000, 3, 14)},
        {u"山田"_s, 1, 14},                       // a short text keeps its start size
        {QString(200, QChar(u'い')), 1, 5},      // never fits one line: stops at the minimum
        {u"山田"_s, 0, 5},                        // no lines allowed: stops too
    };
    // This guards that the cases exercise shrinking, with fewer lines forcing smaller sizes.
    EXPECT_LT(cases[0].size, cases[1].size);
    EXPECT_LT(cases[1].size, 14);
    for (const auto& c : cases) {
        // The inner height is large so Init keeps 14, and only the width drives the shrinking.
        OneItemCard t(4000, 20000, 10, 14, c.lines);
        t.card.Init();
        t.card.SetDrawData(1, c.text);
        t.card.OutputCard(1440, 1440);
        EXPECT_EQ(t.doc.fontSize(), c.size) << c.text.size() << " characters in " << c.lines << " lines";
        QTemporaryDir dir;
        const QString page = print::testing::pdfText(pdfOf(t.doc, dir));
        // The lines of the page that hold the text, which is drawn whole.
        const QStringList printed = page.split(u'\n').filter(QString(c.text.front()));
        // The texts have no spaces, so any spaces in the extracted lines are dropped before
        // comparing.
        EXPECT_EQ(printed.join(QString()).remove(u' '), c.text);
        // At the minimum size the line limit no longer holds.
        if (c.lines > 0 && c.size > 5) {
            EXPECT_LE(printed.size(), c.lines) << "wrapped into its lines";
        } else if (c.text.size() == 200) {
            EXPECT_GT(printed.size(), 1) << "at the minimum size, wrapped beyond its line";
        }
    }
}

TEST(DrawCardOutput, ItemsStackFromTheTopAndEmptyOnesTakeNoSpace) {
    NEED_PDFTOTEXT();
    PrintDocument doc;
    doc.startDoc();
    DrawCard card(doc);
    card.SetCardSize(5000, 5000);
    card.SetItemSize(5);
    // Index 0 is unused because items are numbered 1 to 5. Item 5 sits 200 twips below the item
    // before it.
    const int margins[] = {0, 10, 10, 10, 10, 200};
    for (int n = 1; n <= 5; ++n) {
        card.SetRowMargin(n, margins[n]);
        card.SetStartFontSize(n, 12);
        card.SetValidateRows(n, n == 2 ? 2 : 1);
    }
    card.SetMargin(100, 150, 100, 100);
    card.Init();
    ASSERT_EQ(doc.fontSize(), 12);

    const QString wrapping = u"Bravo1"_s + u" word"_s.repeated(12);  // two lines at 12 pt
    const QStringList first{u"Alpha1"_s, wrapping, u"Charlie1"_s, u"Delta1"_s, u"Echo1"_s};
    const QStringList second{u"Alpha2"_s, u"Bravo2"_s, u""_s, u""_s, u"Echo2"_s};
    for (int n = 1; n <= 5; ++n) card.SetDrawData(n, first[n - 1]);
    card.OutputCard(1440, 1440);
    for (int n = 1; n <= 5; ++n) card.SetDrawData(n, second[n - 1]);
    card.OutputCard(7000, 1440);

    // The inner width is 5000 minus left and right margins of 100 each.
    const double inner = 4800;
    const double line = height(12, u"Alpha1"_s, inner);
    ASSERT_EQ(height(12, wrapping, inner), 2 * line);
    const double top = 1440 + 150;
    // Expected tops of the items in twips: each below the one before, by its row margin.
    const QList<std::pair<QString, double>> expected{
        {u"Alpha1"_s, top + 10},
        {u"Bravo1"_s, top + 10 + line + 10},
        {u"Charlie1"_s, top + 10 + line + 10 + 2 * line + 10},
        {u"Delta1"_s, top + 10 + line + 10 + 2 * line + 10 + line + 10},
        {u"Echo1"_s, top + 10 + line + 10 + 2 * line + 10 + line + 10 + line + 200},
        {u"Alpha2"_s, top + 10},
        {u"Bravo2"_s, top + 10 + line + 10},
        {u"Echo2"_s, top + 10 + line + 10 + line + 200},  // items 3 and 4 add nothing
    };
    QTemporaryDir dir;
    const auto words = print::testing::pdfWordBoxes(pdfOf(doc, dir));
    for (const auto& [word, y] : expected) ASSERT_TRUE(words.contains(word)) << word.toStdString();
    // PDF coordinates are in points, and × 20 gives twips. Calibrating on Alpha1 removes the gap
    // between a glyph's top and its box's top.
    const double offset = words[u"Alpha1"_s].top() * 20 - (top + 10);  // the glyphs' top below the box's
    for (const auto& [word, y] : expected) {
        EXPECT_NEAR(words[word].top() * 20 - offset, y, 15) << word.toStdString();
        // Each word starts at its card's x plus the 100-twip left margin.
        EXPECT_NEAR(words[word].left() * 20, (word.endsWith(u'1') ? 1440 : 7000) + 100, 40) << word.toStdString();
    }
}

// Item numbers −1 and 21 throw for every setter. Item 0 is accepted by SetDrawData.
TEST(DrawCardSetters, AnItemOutsideZeroToTwentyIsRefusedAndNothingStored) {
    OneItemCard t(4000, 4000, 10, 12, 1);
    for (int n : {-1, 21}) {
        EXPECT_THROW(t.card.SetRowMargin(n, 1), std::out_of_range);
        EXPECT_THROW(t.card.SetStartFontSize(n, 1), std::out_of_range);
        EXPECT_THROW(t.card.SetValidateRows(n, 1), std::out_of_range);
        EXPECT_THROW(t.card.SetDrawData(n, u"x"_s), std::out_of_range);
        EXPECT_THROW(t.card.SetItemSize(n), std::out_of_range);
    }
    EXPECT_NO_THROW(t.card.SetDrawData(0, u"never drawn"_s));
    t.card.Init();
    t.card.SetDrawData(1, u"山田"_s);
    // Still one item: the next ones have no start size and would be refused.
    EXPECT_NO_THROW(t.card.OutputCard(0, 0));
    // The refused calls changed nothing, and the single item is drawn at its start size of 12.
    EXPECT_EQ(t.doc.fontSize(), 12);
}

TEST(DrawCardSetters, AStartSizeThatCannotBePrintedIsAnError) {
    OneItemCard t(4000, 4000, 10, 0, 1);
    // A start size of 0 is rejected by Init, not by the setter.
    EXPECT_THROW(t.card.Init(), std::invalid_argument);
}

}  // namespace
