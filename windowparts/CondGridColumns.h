#pragma once

#include <QString>
#include <QVariant>

class QWidget;
namespace grid {
class FlexGrid;
}

// The shown columns of the condition grids, after their five hidden key columns, and what both editors
// do with them: a text grid (value, method) and a range grid (lower value and method, upper value and
// method) of dates or numbers.
namespace condgrid {

inline constexpr int kFirstShown = 5;
inline constexpr int kValue = 5;  // the text, or the lower bound
inline constexpr int kMethod = 6;
inline constexpr int kToValue = 7;
inline constexpr int kToMethod = 8;

enum class RangeKind { Date, Number };

// The method drop-down, the hidden key columns and the widths.
void setTextColumns(grid::FlexGrid* g);
void setTextWidths(grid::FlexGrid* g);
// A text row without its value or its method.
bool isBlankText(const grid::FlexGrid* g, int row);
// False, with the row selected and "条件名が文字列長すぎます", for a compared text over the length limit.
bool checkTextRow(QWidget* dialog, grid::FlexGrid* g, int row);

void setRangeColumns(grid::FlexGrid* g);
void setRangeWidths(grid::FlexGrid* g);
// A range row with neither value or neither method.
bool isBlankRange(const grid::FlexGrid* g, int row);
// Whether a bound is given: its value and its method are both filled.
bool boundGiven(const grid::FlexGrid* g, int row, int valueColumn);
// The row checks of the kind (rowchecks), for a grid row index.
bool checkRangeRow(QWidget* dialog, RangeKind kind, const grid::FlexGrid* g, int row);
// The stored value of a bound; only for a text the row check has passed.
QVariant rangeValue(RangeKind kind, const QString& text);
// Date grids check a value cell once it is taken: the check may put today's date in its place.
void checkDateCells(QWidget* dialog, grid::FlexGrid* g);

}  // namespace condgrid
