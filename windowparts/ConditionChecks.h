#pragma once

#include "platform/forms/TextLimit.h"

#include <QString>

class QWidget;

// Checks that the condition grids of the condition and substitution editors run on an edited cell
// before the grid takes it. Grid columns as the editors lay them out: 5 the value, 6 its method,
// 7 and 8 the upper bound of date and number grids.
namespace conditionchecks {

// The longest compared text a condition stores.
inline constexpr qsizetype kMaxCompareText = 100;

// Characters as the database counts them (a pair of UTF-16 halves is one).
using forms::characterCount;

// Text grids: a compared text (column 5) over 100 characters is refused with its message.
void check_text_cell(QWidget* parent, int row, int col, const QString& text, bool* cancel);

}  // namespace conditionchecks
