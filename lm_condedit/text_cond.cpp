#include "text_cond.h"

#include "CondRows.h"
#include "ConditionChecks.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "cond.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSno = 2;
constexpr int kValue = 5;
constexpr int kMethod = 6;

}  // namespace

text_cond::text_cond(cond& owner) : cond_editor(owner, u"text_cond"_s) {
    resize(480, 320);
    fg->setCols(7);
    fg->setHeaders({u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s, u"比較値"_s, u"比較方法"_s});
    fg->validateEdit = [this](int row, int col, const QString& text, bool* cancel) {
        conditionchecks::check_text_cell(this, row, col, text, cancel);
    };
    connect(Command1, &QPushButton::clicked, this, &text_cond::Command1_Click);
}

void text_cond::addRow(int sno, const QString& value, const QString& method) {
    fg->addItem(QString(u'\t' + QString::number(owner_.f_select_no) + u'\t' + QString::number(sno) + u'\t' +
                        field_id + u"\tS\t\t"_s));
    fg->setTextMatrix(fg->rows() - 1, kValue, value);  // a value may hold a tab
    fg->setTextMatrix(fg->rows() - 1, kMethod, method);
}

void text_cond::setColumns() {
    fg->setColComboList(kMethod, u"#1;部分一致|#2;先頭一致|#3;完全一致"_s);
    for (int c = 0; c < kValue; ++c) {
        fg->setColHidden(c, true);
        fg->setColEditable(c, false);
    }
    setWidths();
}

void text_cond::setWidths() {
    fg->setColWidth(kValue, 2400);
    fg->setColWidth(kMethod, 1800);
}

bool text_cond::isBlank(int row) const {
    return fg->textMatrix(row, kValue).isEmpty() || fg->textMatrix(row, kMethod).isEmpty();
}

void text_cond::Command1_Click() {
    QList<int> numbers;
    QList<condrows::TextRow> complete;
    for (int r = 0; r < fg->rows(); ++r) {
        bool numbered = false;
        const int sno = fg->textMatrix(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        if (isBlank(r)) continue;
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (conditionchecks::characterCount(fg->textMatrix(r, kValue)) > conditionchecks::kMaxCompareText) {
            fg->selectRow(r);
            forms::msgBox(this, u"条件名が文字列長すぎます"_s);
            return;
        }
        complete << condrows::TextRow{sno, fg->textMatrix(r, kValue), fg->textMatrix(r, kMethod)};
    }
    const bool stored = store([&] {
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::TextRow& row : complete)
            condrows::insertTextRow(owner_.conn, owner_.f_select_no, field_id, row);
    });
    if (!stored) return;
    for (int r = fg->rows() - 1; r >= 0; --r)
        if (isBlank(r)) fg->removeItem(r);
    setWidths();
    finish();
}
