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
    fg->setCols(9);
    fg->setHeaders({u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s, u"比較値(FROM)"_s, u"比較方法"_s,
                    u"比較値(TO)"_s, u"比較方法"_s});
    if (kind_ == Kind::Date) {
        // Checked once the cell is taken: the check may put today's date in its place.
        fg->afterEdit = [this](int row, int col) {
            if (col != kFromVal && col != kToVal) return;
            QString text = fg->textMatrix(row, col);
            rowchecks::check_date_cell(this, &text);
            if (text != fg->textMatrix(row, col)) fg->setTextMatrix(row, col, text);
        };
    }
    connect(Command1, &QPushButton::clicked, this, &range_cond::Command1_Click);
}

date_cond::date_cond(cond& owner) : range_cond(owner, Kind::Date, u"date_cond"_s) {}

number_cond::number_cond(cond& owner) : range_cond(owner, Kind::Number, u"number_cond"_s) {}

void range_cond::addRow(int sno, const QVariant& fromVal, const QVariant& fromMethod, const QVariant& toVal,
                        const QVariant& toMethod) {
    fg->addItem(u'\t' + QString::number(owner_.f_select_no) + u'\t' + QString::number(sno) + u'\t' + field_id +
                u'\t' + kindLetter() + u"\t\t\t\t"_s);
    const int r = fg->rows() - 1;
    fg->setTextMatrix(r, kFromVal, db::valueText(fromVal));
    fg->setTextMatrix(r, kFromMethod, db::valueText(fromMethod));
    fg->setTextMatrix(r, kToVal, db::valueText(toVal));
    fg->setTextMatrix(r, kToMethod, db::valueText(toMethod));
}

void range_cond::setColumns() {
    fg->setColComboList(kFromMethod, u"#1;から|#2;から（含まない）"_s);
    fg->setColComboList(kToMethod, u"#1;まで|#2;まで（含まない）"_s);
    for (int c = 0; c < kFromVal; ++c) {
        fg->setColHidden(c, true);
        fg->setColEditable(c, false);
    }
    setWidths();
}

void range_cond::setWidths() {
    for (int c = kFromVal; c <= kToMethod; ++c) fg->setColWidth(c, 1500);
}

bool range_cond::isBlank(int row) const {
    return (fg->textMatrix(row, kFromVal).isEmpty() && fg->textMatrix(row, kToVal).isEmpty()) ||
           (fg->textMatrix(row, kFromMethod).isEmpty() && fg->textMatrix(row, kToMethod).isEmpty());
}

bool range_cond::checkRow(int row) {
    const rowchecks::Bound lower{fg->textMatrix(row, kFromVal), fg->textMatrix(row, kFromMethod)};
    const rowchecks::Bound upper{fg->textMatrix(row, kToVal), fg->textMatrix(row, kToMethod)};
    return kind_ == Kind::Date ? rowchecks::check_date_rows(this, row + 1, lower, upper)
                               : rowchecks::check_number_rows(this, row + 1, lower, upper);
}

// Only called on values the row check has passed.
QVariant range_cond::storedValue(const QString& text) const {
    if (kind_ == Kind::Date) return text::parseDateText(text);
    return *text::parseNumber(text);
}

void range_cond::Command1_Click() {
    QList<int> numbers;
    QList<condrows::RangeRow> ranges;
    for (int r = 0; r < fg->rows(); ++r) {
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!checkRow(r)) {
            fg->selectRow(r);
            return;
        }
        bool numbered = false;
        const int sno = fg->textMatrix(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        condrows::RangeRow range;
        range.sno = sno;
        if (given(fg->textMatrix(r, kFromVal), fg->textMatrix(r, kFromMethod))) {
            range.fromVal = storedValue(fg->textMatrix(r, kFromVal));
            range.fromMethod = fg->textMatrix(r, kFromMethod);
        }
        if (given(fg->textMatrix(r, kToVal), fg->textMatrix(r, kToMethod))) {
            range.toVal = storedValue(fg->textMatrix(r, kToVal));
            range.toMethod = fg->textMatrix(r, kToMethod);
        }
        if (!range.fromVal.isNull() || !range.toVal.isNull()) ranges << range;
    }
    const bool stored = store([&] {
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::RangeRow& range : ranges)
            condrows::insertRangeRow(owner_.conn, owner_.f_select_no, field_id, kindLetter(), range);
    });
    if (!stored) return;
    for (int r = fg->rows() - 1; r >= 0; --r)
        if (!given(fg->textMatrix(r, kFromVal), fg->textMatrix(r, kFromMethod)) &&
            !given(fg->textMatrix(r, kToVal), fg->textMatrix(r, kToMethod)))
            fg->removeItem(r);
    setWidths();
    finish();
}
