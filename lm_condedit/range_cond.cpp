/*
 * Editors for the date and number conditions of one field. The constructor sets the nine grid
 * columns, and addRow fills a row from stored or empty values. onOk checks every row and gathers
 * the bounds given. In one savepoint it then deletes the numbered rows and inserts the gathered
 * ones, before handing over to finish. The two kinds share all code except the kind letter, the
 * date cell check and how condgrid converts a value.
 */
#include "lm_condedit/range_cond.h"

#include "lm_condedit/CondRows.h"
#include "lm_condedit/cond.h"
#include "platform/grid/FlexGrid.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

using condgrid::kToMethod;
using condgrid::kToValue;

namespace {

// Grid column of the row's SNO, matching the header list set in the constructor.
constexpr int kSno = 2;
constexpr int kFromVal = condgrid::kValue;
constexpr int kFromMethod = condgrid::kMethod;

}  // namespace

range_cond::range_cond(cond& owner, Kind kind, const QString& name) : cond_editor(owner, name), kind_(kind) {
    resize(560, 320);
    conditionGrid->setCols(9);
    conditionGrid->setHeaders({u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s,
                               u"比較値(FROM)"_s, u"比較方法"_s, u"比較値(TO)"_s, u"比較方法"_s});
    if (kind_ == Kind::Date) condgrid::checkDateCells(this, conditionGrid);
    connect(okButton, &QPushButton::clicked, this, &range_cond::onOk);
}

date_cond::date_cond(cond& owner) : range_cond(owner, Kind::Date, u"date_cond"_s) {}

number_cond::number_cond(cond& owner) : range_cond(owner, Kind::Number, u"number_cond"_s) {}

void range_cond::addRow(int sno, const QVariant& fromVal, const QVariant& fromMethod, const QVariant& toVal,
                        const QVariant& toMethod) {
    // The leading tab leaves column 0 empty. Set, sno, field and kind letter fill columns 1 to 4,
    // and the four trailing tabs leave the bound cells to be set one by one.
    conditionGrid->addItem(u'\t' + QString::number(owner_.f_select_no) + u'\t' + QString::number(sno) +
                           u'\t' + field_id + u'\t' + kindLetter() + u"\t\t\t\t"_s);
    const int r = conditionGrid->rows() - 1;
    conditionGrid->setTextMatrix(r, kFromVal, db::valueText(fromVal));
    conditionGrid->setTextMatrix(r, kFromMethod, db::valueText(fromMethod));
    conditionGrid->setTextMatrix(r, kToValue, db::valueText(toVal));
    conditionGrid->setTextMatrix(r, kToMethod, db::valueText(toMethod));
}

void range_cond::setColumns() { condgrid::setRangeColumns(conditionGrid); }

void range_cond::setWidths() { condgrid::setRangeWidths(conditionGrid); }

bool range_cond::isBlank(int row) const { return condgrid::isBlankRange(conditionGrid, row); }

void range_cond::onOk() {
    // Nothing happens while finishEdit refuses the cell being edited.
    if (!conditionGrid->finishEdit()) return;
    QList<int> numbers;
    QList<condrows::RangeRow> ranges;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!condgrid::checkRangeRow(this, kind_, conditionGrid, r)) {
            conditionGrid->selectRow(r);
            return;
        }
        bool numbered = false;
        // Every row whose SNO cell holds a number is deleted before the inserts, so an edited row
        // replaces its stored one under the same number. A row whose bounds were both cleared is
        // deleted and not inserted again.
        const int sno = cell(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        condrows::RangeRow range;
        range.sno = sno;
        if (condgrid::boundGiven(conditionGrid, r, kFromVal)) {
            range.fromVal = condgrid::rangeValue(kind_, cell(r, kFromVal));
            range.fromMethod = cell(r, kFromMethod);
        }
        if (condgrid::boundGiven(conditionGrid, r, kToValue)) {
            range.toVal = condgrid::rangeValue(kind_, cell(r, kToValue));
            range.toMethod = cell(r, kToMethod);
        }
        // A row is stored when at least one of its bounds was given.
        if (!range.fromVal.isNull() || !range.toVal.isNull()) ranges << range;
    }
    const bool stored = store([&] {
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::RangeRow& range : ranges)
            condrows::insertRangeRow(owner_.conn, owner_.f_select_no, field_id, kindLetter(), range);
    });
    if (!stored) return;
    // After a successful store, rows with no bound leave the grid, walking backwards so a removal
    // keeps the lower indices valid. finish then judges the grid by the rows that remain.
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (!condgrid::boundGiven(conditionGrid, r, kFromVal) && !condgrid::boundGiven(conditionGrid, r, kToValue))
            conditionGrid->removeItem(r);
    setWidths();
    finish();
}
