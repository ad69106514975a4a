/*
 * Checks the condition grid's column rules on tab-separated rows: when a range or text row counts
 * as blank, when a bound counts as given, and what type a range value is stored as.
 */
#include "platform/grid/FlexGrid.h"
#include "windowparts/CondGridColumns.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One range row: five key columns, then lower value, method, upper value, method.
TEST(CondGridColumns, RangeRowIsBlankWithoutAnyValueOrAnyMethod) {
    // A range row is blank when no bound has a value or no bound has a method. A bound counts as
    // given only with its own value and method, so the fourth row is neither blank nor gives a
    // bound.
    const struct {
        QString cells;
        bool blank, lowerGiven, upperGiven;
    } cases[] = {
        {u"\t\t\t\t\t\t\t\t"_s, true, false, false},
        {u"\t\t\t\t\t2026/01/01\t1\t\t"_s, false, true, false},
        {u"\t\t\t\t\t\t\t2026/01/01\t2"_s, false, false, true},
        {u"\t\t\t\t\t1\t\t\t2"_s, false, false, false},  // a value and a method, of different bounds
        {u"\t\t\t\t\t1\t\t5\t"_s, true, false, false},   // values without methods
        {u"\t\t\t\t\t\t1\t\t2"_s, true, false, false},   // methods without values
    };
    for (const auto& c : cases) {
        grid::FlexGrid g;
        g.setCols(9);
        g.addItem(c.cells);
        EXPECT_EQ(condgrid::isBlankRange(&g, 0), c.blank) << c.cells.toStdString();
        EXPECT_EQ(condgrid::boundGiven(&g, 0, condgrid::kValue), c.lowerGiven) << c.cells.toStdString();
        EXPECT_EQ(condgrid::boundGiven(&g, 0, condgrid::kToValue), c.upperGiven) << c.cells.toStdString();
    }
}

TEST(CondGridColumns, TextRowNeedsValueAndMethod) {
    grid::FlexGrid g;
    g.setCols(7);
    // The value is in column 5 and the method in column 6; only the first row has both.
    g.addItem(u"\t\t\t\t\tabc\t1"_s);
    g.addItem(u"\t\t\t\t\tabc\t"_s);
    g.addItem(u"\t\t\t\t\t\t1"_s);
    EXPECT_FALSE(condgrid::isBlankText(&g, 0));
    EXPECT_TRUE(condgrid::isBlankText(&g, 1));
    EXPECT_TRUE(condgrid::isBlankText(&g, 2));
}

TEST(CondGridColumns, RangeValuesAreStoredAsDatesOrNumbers) {
    EXPECT_EQ(condgrid::rangeValue(condgrid::RangeKind::Date, u"2026/02/03"_s).toDate(), QDate(2026, 2, 3));
    EXPECT_DOUBLE_EQ(condgrid::rangeValue(condgrid::RangeKind::Number, u"12.5"_s).toDouble(), 12.5);
}

}  // namespace
