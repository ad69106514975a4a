#include "platform/grid/GridHeader.h"
#include "platform/grid/tests/GridFixture.h"

#include <QFont>
#include <QFontMetrics>

namespace {

using grid::FlexGrid;
using namespace gridtest;

const QString kLong = u"東京都千代田区丸の内一丁目一番一号 丸の内ビルディング 三十五階"_s;

// Rows one line high at any font size, with text cut rather than wrapped, a tick box row included.
TEST(Look, RowsAreOneLineOfTheFontHigh) {
    for (const int points : {9, 10, 18, 28}) {
        SCOPED_TRACE(points);
        FlexGrid g;
        g.setFont(QFont(u"VL Gothic"_s, points));
        g.setCols(2);
        g.addItem(u"氏名\t"_s + kLong);
        g.addItem(u"送付\t"_s);
        g.setCellCheckable(1, 1, true);
        g.setColWidth(1, 1500);  // far narrower than the address
        showGrid(g);
        const QFontMetrics metrics(g.font());
        for (int row = 0; row < g.rows(); ++row) {
            EXPECT_GE(g.rowHeight(row), metrics.height());
            EXPECT_LT(g.rowHeight(row), 2 * metrics.lineSpacing());
        }
        // Wrapped, the address would want several lines in so narrow a column.
        EXPECT_FALSE(g.wordWrap());
        g.resizeRowToContents(0);
        EXPECT_LT(g.rowHeight(0), 2 * metrics.lineSpacing());
    }
}

TEST(Look, RowsFollowAFontChange) {
    FlexGrid g;
    g.setCols(1);
    g.addItem(u"佐藤"_s);
    g.setFont(QFont(u"VL Gothic"_s, 9));
    const int small = g.rowHeight(0);
    g.setFont(QFont(u"VL Gothic"_s, 24));
    EXPECT_GT(g.rowHeight(0), small);
    EXPECT_GE(g.rowHeight(0), QFontMetrics(g.font()).height());
    g.addItem(u"鈴木"_s);  // new rows too
    EXPECT_EQ(g.rowHeight(1), g.rowHeight(0));
}

TEST(Look, BoundRowsAreOneLineToo) {
    FakeSource source;
    source.rows = 3;
    source.values.insert({0, 1}, kLong);
    FlexGrid g;
    g.setFont(QFont(u"VL Gothic"_s, 9));
    g.setDataSource(&source);
    showGrid(g);
    const QFontMetrics metrics(g.font());
    for (int row = 0; row < g.rows(); ++row) {
        EXPECT_GE(g.rowHeight(row), metrics.height());
        EXPECT_LT(g.rowHeight(row), 2 * metrics.lineSpacing());
    }
}

// A width the window gives never cuts a caption: the text wins, for captions set before and after the
// width, at any font; 0 still puts the column away. Only the user's own narrowing cuts a caption, with "…".
TEST(Look, CaptionsWinOverGivenWidthsAndOnlyTheUserCutsThem) {
    const QString wide = u"メールアドレス1"_s;
    for (const int pointSize : {9, 16}) {
        SCOPED_TRACE(pointSize);
        FlexGrid g;
        g.setFont(QFont(u"VL Gothic"_s, 10));
        g.horizontalHeader()->setFont(QFont(u"VL Gothic"_s, pointSize));
        g.setCols(4);
        g.setHeaders({wide, u"誕生日"_s, u"M"_s, QString()});
        g.setColWidth(0, 900);   // narrower than its caption
        g.setColWidth(1, 2000);  // wider: kept
        g.setColWidth(2, 15);
        g.setColWidth(3, 15);    // no caption: as given
        showGrid(g);
        const auto* header = dynamic_cast<const grid::GridHeader*>(g.horizontalHeader());
        ASSERT_NE(header, nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(header->shownCaption(c), g.headerText(c)) << c;
        EXPECT_NEAR(g.colWidth(1), 2000, 15);
        EXPECT_EQ(g.horizontalHeader()->sectionSize(3), 1);
        g.setColWidth(2, 0);
        EXPECT_EQ(g.horizontalHeader()->sectionSize(2), 0);

        g.setColWidth(1, 300);
        g.setHeaderText(1, u"誕生日と年齢"_s);  // a longer caption later widens its column
        EXPECT_EQ(header->shownCaption(1), u"誕生日と年齢"_s);

        g.horizontalHeader()->resizeSection(0, 40);  // as the user drags it
        const QString cut = header->shownCaption(0);
        EXPECT_TRUE(cut.endsWith(u'…')) << cut.toStdString();
        EXPECT_TRUE(wide.startsWith(cut.chopped(1))) << cut.toStdString();
        EXPECT_LE(g.horizontalHeader()->fontMetrics().horizontalAdvance(cut), g.columnWidth(0));
    }
}

}  // namespace
