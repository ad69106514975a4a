/*
 * Editor of the text conditions of one field. Each grid row stands for a SELECT_COND row of the
 * owner's set: select_no, sno, field_id, use type S, the compared text and the method. Cells are
 * checked as they are typed through validateEdit. onOk checks every row first and then, inside
 * store, deletes every numbered row shown and inserts each complete one. Blank rows are then
 * trimmed and finish() is called.
 */
#include "lm_condedit/text_cond.h"

#include "lm_condedit/CondRows.h"
#include "lm_condedit/cond.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/CondGridColumns.h"
#include "windowparts/ConditionChecks.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Grid column that holds the row's sno.
constexpr int kSno = 2;
using condgrid::kMethod;
using condgrid::kValue;

// The compared text goes into the selection's SQL text, which can hold no NUL character.
const QString kNulRefused = u"比較値に NUL 文字は使えません"_s;

bool holdsNul(const QString& text) { return text.contains(QChar(u'\0')); }

}  // namespace

text_cond::text_cond(cond& owner) : cond_editor(owner, u"text_cond"_s) {
    resize(480, 320);
    conditionGrid->setCols(7);
    conditionGrid->setHeaders(
        {u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s, u"比較値"_s, u"比較方法"_s});
    // The shared text check runs first, and the NUL test is added only for the value column when
    // that check has not already cancelled.
    conditionGrid->validateEdit = [this](int row, int col, const QString& text, bool* cancel) {
        conditionchecks::check_text_cell(this, row, col, text, cancel);
        if (col == kValue && cancel && !*cancel && holdsNul(text)) {
            forms::msgBox(this, kNulRefused);
            *cancel = true;
        }
    };
    connect(okButton, &QPushButton::clicked, this, &text_cond::onOk);
}

// The value and method are left empty in the tab-separated item and set afterwards. A tab inside
// the value would otherwise split it into the wrong columns. For example, set 7, sno 3 and field
// NAME1 give "\t7\t3\tNAME1\tS\t\t".
void text_cond::addRow(int sno, const QString& value, const QString& method) {
    conditionGrid->addItem(QString(u'\t' + QString::number(owner_.f_select_no) + u'\t' +
                                   QString::number(sno) + u'\t' + field_id + u"\tS\t\t"_s));
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kValue, value);  // a value may hold a tab
    conditionGrid->setTextMatrix(conditionGrid->rows() - 1, kMethod, method);
}

void text_cond::setColumns() { condgrid::setTextColumns(conditionGrid); }

void text_cond::setWidths() { condgrid::setTextWidths(conditionGrid); }

bool text_cond::isBlank(int row) const { return condgrid::isBlankText(conditionGrid, row); }

void text_cond::onOk() {
    // This commits the text still open in a cell editor, so it is checked and stored too. A
    // refused edit stops OK.
    if (!conditionGrid->finishEdit()) return;
    QList<int> numbers;
    QList<condrows::TextRow> complete;
    for (int r = 0; r < conditionGrid->rows(); ++r) {
        // Numbers are gathered before the blank test, so a stored row that was emptied in the grid
        // is still deleted.
        bool numbered = false;
        const int sno = cell(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        if (isBlank(r)) continue;
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (!condgrid::checkTextRow(this, conditionGrid, r)) return;
        // A value set without the cell editor never passed validateEdit, so it is tested again
        // here.
        if (holdsNul(cell(r, kValue))) {
            conditionGrid->selectRow(r);
            forms::msgBox(this, kNulRefused);
            return;
        }
        complete << condrows::TextRow{sno, cell(r, kValue), cell(r, kMethod)};
    }
    // All deletes run before any insert, so a row whose sno is kept is replaced. On failure store
    // gives false and the window stays open.
    const bool stored = store([&] {
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::TextRow& row : complete)
            condrows::insertTextRow(owner_.conn, owner_.f_select_no, field_id, row);
    });
    if (!stored) return;
    // Rows are removed from the end backwards, so a removal does not shift rows not yet visited.
    for (int r = conditionGrid->rows() - 1; r >= 0; --r)
        if (isBlank(r)) conditionGrid->removeItem(r);
    setWidths();
    finish();
}
