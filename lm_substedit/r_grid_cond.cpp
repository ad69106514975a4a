#include "r_grid_cond.h"

#include "ConditionChecks.h"
#include "DateText.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "Number.h"
#include "ReplaceCodes.h"
#include "replace_create.h"
#include "replaceForm.h"
#include "RowChecks.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFirstShown = 5;
constexpr int kValue = 5;  // the text, or the lower bound
constexpr int kMethod = 6;
constexpr int kToVal = 7;
constexpr int kToMethod = 8;

bool given(const QString& value, const QString& method) { return !value.isEmpty() && !method.isEmpty(); }

// Hides the key columns and keeps them out of editing.
void hideKeys(grid::FlexGrid* g) {
    for (int c = 0; c < kFirstShown; ++c) {
        g->setColHidden(c, true);
        g->setColEditable(c, false);
    }
}

}  // namespace

// --- ranges

r_range_cond::r_range_cond(replace_create& editor, Kind kind, const QString& name)
    : r_cond_editor(editor, name), kind_(kind) {
    conditionGrid->setCols(9);
    conditionGrid->setHeaders({u"#Rec"_s, u"replace_no"_s, u"replace_cond_no"_s, u"sno"_s, u"use_type"_s,
                               u"比較値(FROM)"_s, u"比較方法"_s, u"比較値(TO)"_s, u"比較方法"_s});
    if (kind_ == Kind::Date) {
        // Checked once the cell is taken: the check may put today's date in its place.
        conditionGrid->afterEdit = [this](int row, int col) {
            if (col != kValue && col != kToVal) return;
            QString text = cell(row, col);
            rowchecks::check_date_cell(this, &text);
            if (text != cell(row, col)) conditionGrid->setTextMatrix(row, col, text);
        };
    }
    connect(okButton, &QPushButton::clicked, this, &r_range_cond::onOk);
}

r_date_cond::r_date_cond(replace_create& editor) : r_range_cond(editor, Kind::Date, u"r_date_cond"_s) {}

r_number_cond::r_number_cond(replace_create& editor) : r_range_cond(editor, Kind::Number, u"r_number_cond"_s) {}

QString r_range_cond::kindLetter() const {
    return kind_ == Kind::Date ? replacecodes::kDateCond : replacecodes::kNumberCond;
}

void r_range_cond::addRow(int sno, const ReplaceCond* stored) {
    conditionGrid->addItem(u'\t' + QString::number(editor_.list.f_replace_no) + u'\t' +
                           QString::number(editor_.f_replace_cond_no) + u'\t' + QString::number(sno) + u'\t' +
                           kindLetter() + u"\t\t\t\t"_s);
    if (!stored) return;
    const int r = conditionGrid->rows() - 1;
    conditionGrid->setTextMatrix(r, kValue, db::valueText(stored->lower));
    conditionGrid->setTextMatrix(r, kMethod, stored->lowerMethod);
    conditionGrid->setTextMatrix(r, kToVal, db::valueText(stored->upper));
    conditionGrid->setTextMatrix(r, kToMethod, stored->upperMethod);
}

void r_range_cond::setColumns() {
    conditionGrid->setColComboList(kMethod, u"#1;から|#2;から（含まない）"_s);
    conditionGrid->setColComboList(kToMethod, u"#1;まで|#2;まで（含まない）"_s);
    hideKeys(conditionGrid);
    setWidths();
}

void r_range_cond::setWidths() {
    for (int c = kValue; c <= kToMethod; ++c) conditionGrid->setColWidth(c, 1500);
}

bool r_range_cond::isBlank(int row) const {
    return (cell(row, kValue).isEmpty() && cell(row, kToVal).isEmpty()) ||
           (cell(row, kMethod).isEmpty() && cell(row, kToMethod).isEmpty());
}

bool r_range_cond::checkRow(int row) {
    const rowchecks::Bound lower{cell(row, kValue), cell(row, kMethod)};
    const rowchecks::Bound upper{cell(row, kToVal), cell(row, kToMethod)};
    return kind_ == Kind::Date ? rowchecks::check_date_rows(this, row + 1, lower, upper)
                               : rowchecks::check_number_rows(this, row + 1, lower, upper);
}

// Only called on values the row check has passed.
QVariant r_range_cond::storedValue(const QString& text) const {
    if (kind_ == Kind::Date) return text::parseDateText(text);
    return *text::parseNumber(text);
}

void r_range_cond::onOk() {
    QList<ReplaceCond> rows;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!checkRow(r)) {
            conditionGrid->selectRow(r);
            return;
        }
        ReplaceCond row = rowOf(r);
        if (given(cell(r, kValue), cell(r, kMethod))) {
            row.lower = storedValue(cell(r, kValue));
            row.lowerMethod = cell(r, kMethod);
        }
        if (given(cell(r, kToVal), cell(r, kToMethod))) {
            row.upper = storedValue(cell(r, kToVal));
            row.upperMethod = cell(r, kToMethod);
        }
        if (row.lower.isValid() || row.upper.isValid()) rows << row;
    }
    const bool stored = store([&] {
        editor_.list.store.deleteCondSet(editor_.list.f_replace_no, editor_.f_replace_cond_no);
        for (const ReplaceCond& row : rows) editor_.list.store.insertCond(row);
    });
    if (!stored) return;
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (!given(cell(r, kValue), cell(r, kMethod)) && !given(cell(r, kToVal), cell(r, kToMethod)))
            conditionGrid->removeItem(r);
    setWidths();
    finish();
}

// --- texts

r_text_cond::r_text_cond(replace_create& editor) : r_cond_editor(editor, u"r_text_cond"_s) {
    conditionGrid->setCols(7);
    conditionGrid->setHeaders(
        {u"#Rec"_s, u"replace_no"_s, u"replace_cond_no"_s, u"sno"_s, u"use_type"_s, u"比較値"_s, u"比較方法"_s});
    conditionGrid->validateEdit = [this](int row, int col, const QString& text, bool* cancel) {
        conditionchecks::check_text_cell(this, row, col, text, cancel);
    };
    connect(okButton, &QPushButton::clicked, this, &r_text_cond::onOk);
}

QString r_text_cond::kindLetter() const { return replacecodes::kTextCond; }

void r_text_cond::addRow(int sno, const ReplaceCond* stored) {
    conditionGrid->addItem(u'\t' + QString::number(editor_.list.f_replace_no) + u'\t' +
                           QString::number(editor_.f_replace_cond_no) + u'\t' + QString::number(sno) + u'\t' +
                           kindLetter() + u"\t\t"_s);
    if (!stored) return;
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kValue, stored->textValue);  // may hold a tab
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kMethod, stored->textMethod);
}

void r_text_cond::setColumns() {
    conditionGrid->setColComboList(kMethod, u"#1;部分一致|#2;先頭一致|#3;完全一致"_s);
    hideKeys(conditionGrid);
    setWidths();
}

void r_text_cond::setWidths() {
    conditionGrid->setColWidth(kValue, 2400);
    conditionGrid->setColWidth(kMethod, 1800);
}

bool r_text_cond::isBlank(int row) const { return cell(row, kValue).isEmpty() || cell(row, kMethod).isEmpty(); }

void r_text_cond::onOk() {
    QList<ReplaceCond> rows;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        if (isBlank(r)) continue;
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (conditionchecks::characterCount(cell(r, kValue)) > conditionchecks::kMaxCompareText) {
            conditionGrid->selectRow(r);
            forms::msgBox(this, u"条件名が文字列長すぎます"_s);
            return;
        }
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
