/*
 * Tests column-level state of FlexGrid: keys, captions, hidden flags and widths in twips must all
 * follow a column through position moves, while setters and getters take shown positions. It also
 * checks fitted widths against font metrics, and header input: clicks ask beforeSort without
 * sorting, and only user resizes raise afterUserResize. The HeaderInput fixture builds on Columns,
 * adding rows and showing the grid before its Recorder is made.
 */
#include "platform/grid/tests/GridFixture.h"

#include "platform/forms/Twips.h"

#include <cmath>

namespace {

using grid::FlexGrid;
using namespace gridtest;

// Four columns keyed a..d, captioned and filled with their key in capitals.
class Columns : public ::testing::Test {
protected:
    FlexGrid g;

    void SetUp() override {
        g.setCols(4);
        g.setHeaders({u"名前"_s, u"かな"_s, u"住所"_s, u"電話"_s});
        for (int c = 0; c < 4; ++c) g.setColKey(c, QString(QChar(u'a' + c)));
        g.addItem(u"A\tB\tC\tD"_s);
    }

    // Captions by shown position, joined with commas.
    QString headers() const {
        QStringList out;
        for (int c = 0; c < g.cols(); ++c) out.append(g.headerText(c));
        return out.join(u',');
    }
};

// The moves accumulate on one fixture. From abcd, {0, 2} gives bcad, {3, 0} moves d first to give
// dbca, {2, 3} gives dbac, and {3, 1} moves c to give dcba. colIndex must stay the inverse of
// colKey.
TEST_F(Columns, KeysCellsAndCaptionsFollowPositionMoves) {
    const struct {
        int from;
        int to;
        const char* keys;  // after the move, by position
    } moves[] = {
        {0, 2, "bcad"}, {3, 0, "dbca"}, {1, 1, "dbca"}, {2, 3, "dbac"},
        {0, 4, "dbac"}, {-1, 0, "dbac"},  // out of range: nothing moves
        {3, 1, "dcba"},
    };
    const QHash<QString, QString> captions{
        {u"a"_s, u"名前"_s}, {u"b"_s, u"かな"_s}, {u"c"_s, u"住所"_s}, {u"d"_s, u"電話"_s}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " -> " << m.to);
        g.setColPosition(m.from, m.to);
        const QString expected = QString::fromLatin1(m.keys);
        ASSERT_EQ(g.cols(), 4);
        for (int p = 0; p < 4; ++p) {
            const QString key = expected.mid(p, 1);
            EXPECT_EQ(g.colKey(p), key);
            EXPECT_EQ(g.colIndex(key), p);
            EXPECT_EQ(g.textMatrix(0, p), key.toUpper());
            EXPECT_EQ(g.headerText(p), captions.value(key));
        }
    }
}

// Keys match exactly, so C does not find c. A cleared key is never found by an empty search. A
// position past the end has an empty key.
TEST_F(Columns, ColIndexIsCaseSensitiveAndKnowsNoEmptyKey) {
    EXPECT_EQ(g.colIndex(u"c"_s), 2);
    EXPECT_EQ(g.colIndex(u"C"_s), -1);
    EXPECT_EQ(g.colIndex(u"zz"_s), -1);
    g.setColKey(1, QString());
    EXPECT_EQ(g.colIndex(QString()), -1);
    EXPECT_EQ(g.colKey(9), QString());
}

// setHeaderText and setHeaders address positions. After a moves last, 氏名 replaces a's caption. The
// two captions fill positions 0 and 1 only. Moving that column back carries 氏名 to the front.
TEST_F(Columns, HeadersAreSetByPosition) {
    g.setColPosition(0, 3);
    g.setHeaderText(3, u"氏名"_s);
    EXPECT_EQ(headers(), u"かな,住所,電話,氏名"_s);
    g.setHeaders({u"1"_s, u"2"_s});  // fewer captions than columns: the rest stay
    EXPECT_EQ(headers(), u"1,2,電話,氏名"_s);
    g.setColPosition(3, 0);
    EXPECT_EQ(headers(), u"氏名,1,2,電話"_s);
    EXPECT_FALSE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
}

// The hidden flag belongs to the column: it moves with b to position 3 and leaves position 1
// shown. A position past the end reads as not hidden.
TEST_F(Columns, AHiddenColumnStaysHiddenWhereverItMoves) {
    g.setColHidden(1, true);
    EXPECT_TRUE(g.colHidden(1));
    g.setColPosition(1, 3);
    EXPECT_EQ(g.colKey(3), u"b"_s);
    EXPECT_TRUE(g.colHidden(3));
    EXPECT_FALSE(g.colHidden(1));
    EXPECT_EQ(g.textMatrix(0, 3), u"B"_s);  // hidden, still readable
    g.setColHidden(3, false);
    EXPECT_FALSE(g.colHidden(3));
    EXPECT_FALSE(g.colHidden(7));
}

// A fitted width shows the caption and the longest sampled text whole, in the grid's own fonts; a tick
// column needs only its caption and tick box; rows past the sample do not count.
TEST_F(Columns, FittingWidthsShowCaptionsAndTexts) {
    g.setHeaderText(0, u"送信日時と長い見出しの列"_s);
    g.addItem(u"x\t2026/12/14 17:03:10\t株式会社ルマロ東日本営業本部第一営業部長\tD"_s);
    g.addItem(u"y\tz\tC\tこの行は見本の外にあってとても長い文字列です"_s);
    // Column 3 is a plain text column for the first checks.
    g.setCheckColumn(3, false);
    for (const int pointSize : {9, 16}) {
        SCOPED_TRACE(pointSize);
        QFont f = g.font();
        f.setPointSize(pointSize);
        g.setFont(f);
        // The header gets the same font, since captions are measured in the header's font.
        g.horizontalHeader()->setFont(f);
        const QFontMetrics metrics(f);
        const auto fitted = [&](int col, int sample = 50) {
            g.setColWidth(col, g.fittingColWidth(col, sample));
            return g.horizontalHeader()->sectionSize(col);
        };
        EXPECT_GE(fitted(0), metrics.horizontalAdvance(g.headerText(0)));
        EXPECT_GE(fitted(1), metrics.horizontalAdvance(u"2026/12/14 17:03:10"_s));
        EXPECT_GE(fitted(2), metrics.horizontalAdvance(u"株式会社ルマロ東日本営業本部第一営業部長"_s));
        // With a sample of 2, the long text on the third data row is not measured, so the width
        // stays below it.
        EXPECT_LT(fitted(3, 2), metrics.horizontalAdvance(u"この行は見本の外にあってとても長い文字列です"_s));
    }
    g.setHeaderText(3, u"✓"_s);
    g.setCheckColumn(3, true);
    // A tick column only needs room for the indicator and its one-character caption, so it fits
    // under the default section size.
    const int tick = g.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &g);
    g.setColWidth(3, g.fittingColWidth(3));
    EXPECT_GE(g.horizontalHeader()->sectionSize(3), tick);
    EXPECT_LT(g.horizontalHeader()->sectionSize(3), g.horizontalHeader()->defaultSectionSize());
}

TEST_F(Columns, WidthsInTwipsRoundTripAtWholePixels) {
    g.setHeaderText(2, QString());  // no caption to widen the narrow widths
    for (const int pixels : {0, 1, 37, 96, 150, 400}) {
        // Converting a whole pixel count to twips and rounding gives a twip value that must read
        // back unchanged and set exactly that many pixels.
        const int twips = static_cast<int>(std::lround(forms::pixelsToTwips(pixels)));
        SCOPED_TRACE(twips);
        g.setColWidth(2, twips);
        EXPECT_EQ(g.colWidth(2), twips);
        EXPECT_EQ(g.horizontalHeader()->sectionSize(2), pixels);
    }
    // Between two pixels: the nearest pixel, so the width read back is within half a pixel.
    g.setColWidth(2, 1000);
    EXPECT_LE(std::abs(g.colWidth(2) - 1000), std::lround(forms::pixelsToTwips(1) / 2));
}

// A width set at position 0 stays with column a when it moves to position 2. Position 0 is then b,
// whose own width is set separately.
TEST_F(Columns, WidthsBelongToTheColumnNotThePosition) {
    g.setColWidth(0, 2880);
    g.setColPosition(0, 2);
    EXPECT_EQ(g.colWidth(2), 2880);
    g.setColWidth(0, 720);  // now column b
    EXPECT_EQ(g.colKey(0), u"b"_s);
    EXPECT_EQ(g.colWidth(0), 720);
    EXPECT_EQ(g.colWidth(2), 2880);
}

// Widths set or kept while a column is hidden apply when it is shown again, converted from twips
// to pixels.
TEST_F(Columns, AHiddenColumnKeepsItsWidth) {
    g.setColWidth(1, 1800);
    g.setColHidden(1, true);
    EXPECT_EQ(g.colWidth(1), 1800);
    g.setColWidth(1, 2400);  // set while hidden
    EXPECT_EQ(g.colWidth(1), 2400);
    g.setColHidden(1, false);
    EXPECT_EQ(g.colWidth(1), 2400);
    EXPECT_EQ(g.horizontalHeader()->sectionSize(1), forms::twipsToPixels(2400));
}

// Three more rows in the unsorted order C, A, B, so any sort would change cells().
class HeaderInput : public Columns {
protected:
    std::unique_ptr<Recorder> events;

    void SetUp() override {
        Columns::SetUp();
        for (const char* row : {"C\t3", "A\t1", "B\t2"}) g.addItem(QString::fromLatin1(row));
        showGrid(g);
        events = std::make_unique<Recorder>(g);
    }

    // Maps a shown position to its logical section to find the section's centre in viewport
    // coordinates.
    QPoint sectionCentre(int position) const {
        const QHeaderView* h = g.horizontalHeader();
        const int logical = h->logicalIndex(position);
        return {h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2};
    }
};

// beforeSort gets the shown position. Whether or not it cancels, the cells stay as they were,
// sorting stays off, and a stays at position 1.
TEST_F(HeaderInput, AHeaderClickAsksBeforeSortByPositionAndSortsNothing) {
    g.setColPosition(0, 1);
    const QString before = cells(g);
    bool cancelled = false;
    g.beforeSort = [&](int col, bool* cancel) {
        events->log.append(u"beforeSort "_s + QString::number(col));
        *cancel = cancelled;
    };
    QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCentre(1));
    cancelled = true;
    QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCentre(2));
    EXPECT_EQ(events->only(u"beforeSort"_s), (QStringList{u"beforeSort 1"_s, u"beforeSort 2"_s}));
    EXPECT_EQ(cells(g), before);
    EXPECT_FALSE(g.isSortingEnabled());
    EXPECT_EQ(g.colKey(1), u"a"_s);
}

// Setting widths, hiding and showing, changing the column count and moving columns from code raise
// nothing. Afterwards the order is b d c a. A resize on the header itself counts as a user resize
// and is reported with a's position.
TEST_F(HeaderInput, OnlyAUserResizeReportsAfterUserResize) {
    g.setColPosition(0, 2);  // b c a d
    g.setColWidth(1, 2000);
    g.setColHidden(3, true);
    g.setColHidden(3, false);
    g.setCols(5);
    g.setCols(4);
    g.setColPosition(3, 1);
    EXPECT_EQ(events->only(u"afterUserResize"_s), QStringList());

    // The user drags the border of the column keyed a.
    QHeaderView* h = g.horizontalHeader();
    const int a = h->logicalIndex(g.colIndex(u"a"_s));
    h->resizeSection(a, h->sectionSize(a) + 30);
    EXPECT_EQ(events->only(u"afterUserResize"_s), QStringList{u"afterUserResize "_s + QString::number(g.colIndex(u"a"_s))});
}

TEST_F(HeaderInput, ADragOnTheSectionBorderIsAUserResize) {
    QHeaderView* h = g.horizontalHeader();
    const int logical = h->logicalIndex(1);
    // The last pixel of the section at position 1, where a press grabs the border instead of
    // clicking the section.
    const int border = h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1;
    const int y = h->height() / 2;
    const int before = g.colWidth(1);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, {border, y});
    QTest::mouseMove(h->viewport(), {border + 40, y});
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, {border + 40, y});
    EXPECT_GT(g.colWidth(1), before);
    ASSERT_FALSE(events->only(u"afterUserResize"_s).isEmpty());
    EXPECT_EQ(events->only(u"afterUserResize"_s).constLast(), u"afterUserResize 1"_s);
    // A border drag is not a header click, so no sort is asked for.
    EXPECT_EQ(events->only(u"beforeSort"_s), QStringList());
}

}  // namespace
