/*
 * Range (date and number) and text condition dialogs on the shared grid base. addRow writes the
 * set's keys, the sno and the kind letter as one tab-separated row, then fills the value cells
 * from a stored row, if there is one. OK ends the cell edit, checks and collects the rows worth
 * keeping, then deletes the set and inserts them in one store call. Only once that succeeds are
 * blank rows dropped from the grid, the widths reset and finish called.
 */
#include "lm_substedit/r_grid_cond.h"

#include "substitution/ReplaceCodes.h"
#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/ConditionChecks.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

using condgrid::boundGiven;
using condgrid::kMethod;
using condgrid::kToMethod;
using condgrid::kToValue;
using condgrid::kValue;

// --- ranges

r_range_cond::r_range_cond(replace_create& editor, Kind kind, const QString& name)
    : r_cond_editor(editor, name), kind_(kind) {
    // Five key columns, then the FROM value, its method, the TO value and its method.
    conditionGrid->setCols(9);
    conditionGrid->setHeaders({u"#Rec"_s, u"replace_no"_s, u"replace_cond_no"_s, u"sno"_s, u"use_type"_s,
                               u"比較値(FROM)"_s, u"比較方法"_s, u"比較値(TO)"_s, u"比較方法"_s});
    // Only date grids get checkDateCells.
    if (kind_ == Kind::Date) condgrid::checkDateCells(this, conditionGrid);
    connect(okButton, &QPushButton::clicked, this, &r_range_cond::onOk);
}

r_date_cond::r_date_cond(replace_create& editor) : r_range_cond(editor, Kind::Date, u"r_date_cond"_s) {}

r_number_cond::r_number_cond(replace_create& editor) : r_range_cond(editor, Kind::Number, u"r_number_cond"_s) {}

QString r_range_cond::kindLetter() const {
    return kind_ == Kind::Date ? replacecodes::kDateCond : replacecodes::kNumberCond;
}

void r_range_cond::addRow(int sno, const ReplaceCond* stored) {
    // Example: replace 12, set 3, sno 5 gives an empty #Rec, then 12, 3, 5, the letter and four
    // empty value cells: nine fields for nine columns.
    conditionGrid->addItem(u'\t' + QString::number(editor_.list.f_replace_no) + u'\t' +
                           QString::number(editor_.f_replace_cond_no) + u'\t' + QString::number(sno) + u'\t' +
                           kindLetter() + u"\t\t\t\t"_s);
    if (!stored) return;
    // The row just appended is the last one.
    const int r = conditionGrid->rows() - 1;
    conditionGrid->setTextMatrix(r, kValue, db::valueText(stored->lower));
    conditionGrid->setTextMatrix(r, kMethod, stored->lowerMethod);
    conditionGrid->setTextMatrix(r, kToValue, db::valueText(stored->upper));
    conditionGrid->setTextMatrix(r, kToMethod, stored->upperMethod);
}

void r_range_cond::setColumns() { condgrid::setRangeColumns(conditionGrid); }

void r_range_cond::setWidths() { condgrid::setRangeWidths(conditionGrid); }

bool r_range_cond::isBlank(int row) const { return condgrid::isBlankRange(conditionGrid, row); }

void r_range_cond::onOk() {
    if (!conditionGrid->finishEdit()) return;
    QList<ReplaceCond> rows;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!condgrid::checkRangeRow(this, kind_, conditionGrid, r)) {
            // Nothing has been deleted yet; the refused row is selected and the dialog stays as it
            // was.
            conditionGrid->selectRow(r);
            return;
        }
        ReplaceCond row = rowOf(r);
        // A bound left out of the grid stays an invalid value, with no method.
        if (boundGiven(conditionGrid, r, kValue)) {
            row.lower = condgrid::rangeValue(kind_, cell(r, kValue));
            row.lowerMethod = cell(r, kMethod);
        }
        if (boundGiven(conditionGrid, r, kToValue)) {
            row.upper = condgrid::rangeValue(kind_, cell(r, kToValue));
            row.upperMethod = cell(r, kToMethod);
        }
        // A row with neither bound, such as the trailing entry row, is not inserted.
        if (row.lower.isValid() || row.upper.isValid()) rows << row;
    }
    // The set is deleted and the collected rows inserted back within one store call; on failure
    // the grid is left unchanged.
    const bool stored = store([&] {
        editor_.list.store.deleteCondSet(editor_.list.f_replace_no, editor_.f_replace_cond_no);
        for (const ReplaceCond& row : rows) editor_.list.store.insertCond(row);
    });
    if (!stored) return;
    // Backwards, so removing a row never shifts a row still to be visited; the same bound test
    // drops the entry row too.
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (!boundGiven(conditionGrid, r, kValue) && !boundGiven(conditionGrid, r, kToValue))
            conditionGrid->removeItem(r);
    setWidths();
    finish();
}

// --- texts

r_text_cond::r_text_cond(replace_create& editor) : r_cond_editor(editor, u"r_text_cond"_s) {
    // Five key columns, then the compared text and its method.
    conditionGrid->setCols(7);
    conditionGrid->setHeaders(
        {u"#Rec"_s, u"replace_no"_s, u"replace_cond_no"_s, u"sno"_s, u"use_type"_s, u"比較値"_s, u"比較方法"_s});
    // Each edited cell is passed to check_text_cell together with the grid's cancel flag.
    conditionGrid->validateEdit = [this](int row, int col, const QString& text, bool* cancel) {
        conditionchecks::check_text_cell(this, row, col, text, cancel);
    };
    connect(okButton, &QPushButton::clicked, this, &r_text_cond::onOk);
}

QString r_text_cond::kindLetter() const { return replacecodes::kTextCond; }

void r_text_cond::addRow(int sno, const ReplaceCond* stored) {
    // Two empty value cells close the seven fields; a stored value is set afterwards, cell by
    // cell.
    conditionGrid->addItem(u'\t' + QString::number(editor_.list.f_replace_no) + u'\t' +
                           QString::number(editor_.f_replace_cond_no) + u'\t' + QString::number(sno) + u'\t' +
                           kindLetter() + u"\t\t"_s);
    if (!stored) return;
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kValue, stored->textValue);  // may hold a tab
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kMethod, stored->textMethod);
}

void r_text_cond::setColumns() { condgrid::setTextColumns(conditionGrid); }

void r_text_cond::setWidths() { condgrid::setTextWidths(conditionGrid); }

bool r_text_cond::isBlank(int row) const { return condgrid::isBlankText(conditionGrid, row); }

void r_text_cond::onOk() {
    if (!conditionGrid->finishEdit()) return;
    QList<ReplaceCond> rows;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Unlike the range grids, blank rows are skipped before the check and never reach it.
        if (isBlank(r)) continue;
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!condgrid::checkTextRow(this, conditionGrid, r)) return;
        ReplaceCond row = rowOf(r);
        row.textValue = cell(r, kValue);
        row.textMethod = cell(r, kMethod);
        rows << row;
    }
    const bool stored = store([&] {
        editor_.list.store.deleteCondSet(editor_.list.f_replace_no, editor_.f_replace_cond_no);
        for (const ReplaceCond& row : rows) editor_.list.store.insertCond(row);
    });
    if (!stored) return;
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (isBlank(r)) conditionGrid->removeItem(r);
    setWidths();
    finish();
}
