#include "range_cond.h"

#include "CondRows.h"
#include "DateText.h"
#include "FlexGrid.h"
#include "Number.h"
#include "RowChecks.h"
#include "cond.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSno = 2;
constexpr int kFromVal = 5;
constexpr int kFromMethod = 6;
constexpr int kToVal = 7;
constexpr int kToMethod = 8;

bool given(const QString& value, const QString& method) { return !value.isEmpty() && !method.isEmpty(); }

}  // namespace

range_cond::range_cond(cond& owner, Kind kind, const QString& name) : cond_editor(owner, name), kind_(kind) {
    resize(560, 320);
    conditionGrid->setCols(9);
    conditionGrid->setHeaders({u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s,
                               u"比較値(FROM)"_s, u"比較方法"_s, u"比較値(TO)"_s, u"比較方法"_s});
    if (kind_ == Kind::Date) {
        // Checked once the cell is taken: the check may put today's date in its place.
        conditionGrid->afterEdit = [this](int row, int col) {
            if (col != kFromVal && col != kToVal) return;
            QString text = cell(row, col);
            rowchecks::check_date_cell(this, &text);
            if (text != cell(row, col)) conditionGrid->setTextMatrix(row, col, text);
        };
    }
    connect(okButton, &QPushButton::clicked, this, &range_cond::onOk);
}

date_cond::date_cond(cond& owner) : range_cond(owner, Kind::Date, u"date_cond"_s) {}

number_cond::number_cond(cond& owner) : range_cond(owner, Kind::Number, u"number_cond"_s) {}

void range_cond::addRow(int sno, const QVariant& fromVal, const QVariant& fromMethod, const QVariant& toVal,
                        const QVariant& toMethod) {
    conditionGrid->addItem(u'\t' + QString::number(owner_.f_select_no) + u'\t' + QString::number(sno) +
                           u'\t' + field_id + u'\t' + kindLetter() + u"\t\t\t\t"_s);
    const int r = conditionGrid->rows() - 1;
    conditionGrid->setTextMatrix(r, kFromVal, db::valueText(fromVal));
    conditionGrid->setTextMatrix(r, kFromMethod, db::valueText(fromMethod));
    conditionGrid->setTextMatrix(r, kToVal, db::valueText(toVal));
    conditionGrid->setTextMatrix(r, kToMethod, db::valueText(toMethod));
}

void range_cond::setColumns() {
    conditionGrid->setColComboList(kFromMethod, u"#1;から|#2;から（含まない）"_s);
    conditionGrid->setColComboList(kToMethod, u"#1;まで|#2;まで（含まない）"_s);
    for (int c = 0; c < kFromVal; ++c) {
        conditionGrid->setColHidden(c, true);
        conditionGrid->setColEditable(c, false);
    }
    setWidths();
}

void range_cond::setWidths() {
    for (int c = kFromVal; c <= kToMethod; ++c) conditionGrid->setColWidth(c, 1500);
}

bool range_cond::isBlank(int row) const {
    return (cell(row, kFromVal).isEmpty() && cell(row, kToVal).isEmpty()) ||
           (cell(row, kFromMethod).isEmpty() && cell(row, kToMethod).isEmpty());
}

bool range_cond::checkRow(int row) {
    const rowchecks::Bound lower{cell(row, kFromVal), cell(row, kFromMethod)};
    const rowchecks::Bound upper{cell(row, kToVal), cell(row, kToMethod)};
    return kind_ == Kind::Date ? rowchecks::check_date_rows(this, row + 1, lower, upper)
                               : rowchecks::check_number_rows(this, row + 1, lower, upper);
}

// Only called on values the row check has passed.
QVariant range_cond::storedValue(const QString& text) const {
    if (kind_ == Kind::Date) return text::parseDateText(text);
    return *text::parseNumber(text);
}

void range_cond::onOk() {
    QList<int> numbers;
    QList<condrows::RangeRow> ranges;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!checkRow(r)) {
            conditionGrid->selectRow(r);
            return;
        }
        bool numbered = false;
        const int sno = cell(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        condrows::RangeRow range;
        range.sno = sno;
        if (given(cell(r, kFromVal), cell(r, kFromMethod))) {
            range.fromVal = storedValue(cell(r, kFromVal));
            range.fromMethod = cell(r, kFromMethod);
        }
        if (given(cell(r, kToVal), cell(r, kToMethod))) {
            range.toVal = storedValue(cell(r, kToVal));
            range.toMethod = cell(r, kToMethod);
        }
        if (!range.fromVal.isNull() || !range.toVal.isNull()) ranges << range;
    }
    const bool stored = store([&] {
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::RangeRow& range : ranges)
            condrows::insertRangeRow(owner_.conn, owner_.f_select_no, field_id, kindLetter(), range);
    });
    if (!stored) return;
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (!given(cell(r, kFromVal), cell(r, kFromMethod)) && !given(cell(r, kToVal), cell(r, kToMethod)))
            conditionGrid->removeItem(r);
    setWidths();
    finish();
}
