#pragma once

#include <QString>

class QWidget;

// The checks of the date and number condition grids. Dates are in the fixed form "yyyy/MM/dd".
namespace rowchecks {

// The check of an edited date cell (lower or upper value). A text not in the ten-character form is
// replaced by today's date after a message; a text in that form that is no date keeps its text after
// a second message. Empty texts pass. Returns false when the text is (still) no valid date.
bool check_date_cell(QWidget* parent, QString* text);

// One bound pair of a row: its value and method ('1' inclusive, '2' exclusive) cells.
struct Bound {
    QString value;
    QString method;
};

// The row checks, with the grid row index for the message. False (after the message) when the
// lower bound lies above the upper bound, or when a filled value is no date / no number at all.
bool check_date_rows(QWidget* parent, int row, const Bound& lower, const Bound& upper);
bool check_number_rows(QWidget* parent, int row, const Bound& lower, const Bound& upper);

}  // namespace rowchecks
