/*
 * Sets up and checks the shown columns of the condition grids. Text grids get a three-way method
 * drop-down and a length check on the value. Range grids get from/to drop-downs, a blank test, and
 * row checks that hand the lower and upper Bound, read from columns 5 to 8, to rowchecks. Each
 * setup routine also locks the key columns before kFirstShown, and checkDateCells installs an
 * afterEdit hook on date grids.
 */
#include "windowparts/CondGridColumns.h"

#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/DateText.h"
#include "platform/text/Number.h"
#include "windowparts/ConditionChecks.h"
#include "windowparts/RowChecks.h"

using namespace Qt::StringLiterals;

namespace condgrid {
namespace {

// Columns 0 to 4 hold keys, so they are hidden and made read-only.
void hideKeys(grid::FlexGrid* g) {
    for (int c = 0; c < kFirstShown; ++c) {
        g->setColHidden(c, true);
        g->setColEditable(c, false);
    }
}

}  // namespace

void setTextColumns(grid::FlexGrid* g) {
    g->setColComboList(kMethod, u"#1;部分一致|#2;先頭一致|#3;完全一致"_s);
    hideKeys(g);
    setTextWidths(g);
}

void setTextWidths(grid::FlexGrid* g) {
    g->setColWidth(kValue, 2400);
    g->setColWidthShowingCaption(kMethod, 1800);
}

bool isBlankText(const grid::FlexGrid* g, int row) {
    return g->textMatrix(row, kValue).isEmpty() || g->textMatrix(row, kMethod).isEmpty();
}

bool checkTextRow(QWidget* dialog, grid::FlexGrid* g, int row) {
    if (conditionchecks::characterCount(g->textMatrix(row, kValue)) <= conditionchecks::kMaxCompareText)
        return true;
    g->selectRow(row);
    forms::msgBox(dialog, u"条件名が文字列長すぎます"_s);
    return false;
}

void setRangeColumns(grid::FlexGrid* g) {
    g->setColComboList(kMethod, u"#1;から|#2;から（含まない）"_s);
    g->setColComboList(kToMethod, u"#1;まで|#2;まで（含まない）"_s);
    hideKeys(g);
    setRangeWidths(g);
}

void setRangeWidths(grid::FlexGrid* g) {
    // The method labels ("から（含まない）") show whole where the width is too small for them.
    for (int c = kValue; c <= kToMethod; ++c) g->setColWidthShowingCaption(c, 1500);
}

bool isBlankRange(const grid::FlexGrid* g, int row) {
    // A row counts as blank when both values are empty or both methods are empty, so a row with
    // one bound given is still checked.
    return (g->textMatrix(row, kValue).isEmpty() && g->textMatrix(row, kToValue).isEmpty()) ||
           (g->textMatrix(row, kMethod).isEmpty() && g->textMatrix(row, kToMethod).isEmpty());
}

bool boundGiven(const grid::FlexGrid* g, int row, int valueColumn) {
    // valueColumn + 1 is the method column: kValue pairs with kMethod, and kToValue with
    // kToMethod.
    return !g->textMatrix(row, valueColumn).isEmpty() && !g->textMatrix(row, valueColumn + 1).isEmpty();
}

bool checkRangeRow(QWidget* dialog, RangeKind kind, const grid::FlexGrid* g, int row) {
    const rowchecks::Bound lower{g->textMatrix(row, kValue), g->textMatrix(row, kMethod)};
    const rowchecks::Bound upper{g->textMatrix(row, kToValue), g->textMatrix(row, kToMethod)};
    // row + 1 is the row number that the refusal message shows.
    return kind == RangeKind::Date ? rowchecks::check_date_rows(dialog, row + 1, lower, upper)
                                   : rowchecks::check_number_rows(dialog, row + 1, lower, upper);
}

QVariant rangeValue(RangeKind kind, const QString& text) {
    if (kind == RangeKind::Date) return text::parseDateText(text);
    // The optional is dereferenced without a test, so the text must already have passed
    // check_number_rows.
    return *text::parseNumber(text);
}

void checkDateCells(QWidget* dialog, grid::FlexGrid* g) {
    g->afterEdit = [dialog, g](int row, int col) {
        if (col != kValue && col != kToValue) return;
        QString text = g->textMatrix(row, col);
        rowchecks::check_date_cell(dialog, &text);
        // The text is written back only when the check replaced it, for example with today's date,
        // so an unchanged cell is not set again.
        if (text != g->textMatrix(row, col)) g->setTextMatrix(row, col, text);
    };
}

}  // namespace condgrid
