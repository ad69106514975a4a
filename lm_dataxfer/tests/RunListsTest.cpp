// The manual screens' lists keep each row packed: every shape of row reads back as it was given, in the
// short form and in the long one (a row wider than 32,767 cells, or of more than 65,535 characters).
#include "lm_dataxfer/RunLists.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xfer::RowListModel;

namespace {

TEST(RunLists, RowsReadBackAsGiven) {
    const QString longCell(70000, u'長');
    QStringList wideRow(40000);
    wideRow[1] = u"b"_s;
    wideRow[39998] = u"末"_s;
    struct Case {
        const char* what;
        QStringList cells;
        int width;
        QStringList expected;  // row()
    };
    const Case cases[] = {
        {"short cells", {u"0"_s, u"重"_s, u"77"_s}, 0, {u"0"_s, u"重"_s, u"77"_s}},
        {"empty cells between and after", {{}, u"a"_s, {}, u"b\tc\r\nd"_s, {}, {}}, 0, {{}, u"a"_s, {}, u"b\tc\r\nd"_s, {}, {}}},
        {"wider than its cells", {u"x"_s}, 4, {u"x"_s, {}, {}, {}}},
        {"nothing but empty cells", {{}, {}}, 0, {{}, {}}},
        {"no cells", {}, 0, {}},
        {"a cell of 70,000 characters", {u"a"_s, longCell, u"z"_s}, 0, {u"a"_s, longCell, u"z"_s}},
        {"40,000 cells", wideRow, 0, wideRow},
    };
    RowListModel list;
    list.setColumnCount(40000);
    for (const Case& c : cases) list.addRow(c.cells, c.width, c.what[0] == 's' ? QColor(255, 0, 0) : QColor());
    for (int r = 0; r < list.rows(); ++r) {
        const Case& c = cases[r];
        EXPECT_EQ(list.row(r), c.expected) << c.what;
        for (int column : {0, 1, 2, 3, 39998, 39999, 40000})
            EXPECT_EQ(list.cell(r, column), c.expected.value(column)) << c.what << ", column " << column;
        EXPECT_EQ(list.rowColor(r), r == 0 ? QColor(255, 0, 0) : QColor()) << c.what;
    }

    // A row replaced, a check box ticked, rows taken out, the columns cut: the others keep their cells.
    list.setRow(0, {u"1"_s, u"イン"_s});
    EXPECT_EQ(list.row(0), (QStringList{u"1"_s, u"イン"_s}));
    list.setCheckColumn(0);
    ASSERT_TRUE(list.setData(list.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(list.row(2), (QStringList{u"-1"_s, {}, {}, {}}));
    list.removeFlagged({false, true, false, true, true});
    ASSERT_EQ(list.rows(), 4);
    EXPECT_EQ(list.cell(1, 0), u"-1"_s);
    EXPECT_EQ(list.cell(2, 1), longCell);
    EXPECT_EQ(list.rowColor(0), QColor(255, 0, 0));
    list.setColumnCount(2);
    EXPECT_EQ(list.row(3), (QStringList{{}, u"b"_s}));
    EXPECT_EQ(list.row(2), (QStringList{u"a"_s, longCell}));
}

}  // namespace
