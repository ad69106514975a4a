#include "text_cond.h"

#include "CondRows.h"
#include "ConditionChecks.h"
#include "Failure.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "cond.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSno = 2;
constexpr int kValue = 5;
constexpr int kMethod = 6;

}  // namespace

text_cond::text_cond(cond& owner) : QDialog(&owner), owner_(owner) {
    setObjectName(u"text_cond"_s);
    setWindowTitle(u"抽出条件の設定"_s);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    fg = new grid::FlexGrid(this);
    fg->setObjectName(u"fg"_s);
    Command1 = new QPushButton(u"OK"_s, this);
    Command1->setObjectName(u"Command1"_s);
    Command2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Command2->setObjectName(u"Command2"_s);
    Command3 = new QPushButton(u"削除"_s, this);
    Command3->setObjectName(u"Command3"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(fg, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    resize(480, 320);

    fg->setCols(7);
    fg->setHeaders({u"#Rec"_s, u"select_no"_s, u"sno"_s, u"field_id"_s, u"use_type"_s, u"比較値"_s, u"比較方法"_s});
    fg->click = [this](int, int) { fg_Click(); };
    fg->validateEdit = [this](int row, int col, const QString& text, bool* cancel) {
        conditionchecks::check_text_cell(this, row, col, text, cancel);
    };
    fg->viewport()->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &text_cond::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &text_cond::Command3_Click);

    owner_.conn.beginTrans();
    inTransaction_ = true;
}

text_cond::~text_cond() {
    if (!inTransaction_) return;
    try {
        rollback();
    } catch (...) {  // the connection rolls back when it is released
    }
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

bool text_cond::isComplete(int row) const {
    return !fg->textMatrix(row, kValue).isEmpty() && !fg->textMatrix(row, kMethod).isEmpty();
}

void text_cond::fg_Click() {
    const int r = fg->row();
    if (r < 0) {
        keepEntryRow();
        return;
    }
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        const bool last = r == fg->rows() - 1;
        if (!isComplete(r) && !last) {
            fg->removeItem(r);  // from the grid only: a stored row stays as it is
        } else if (isComplete(r) && last) {
            const int sno = fg->textMatrix(r, kSno).toInt();
            if (sno >= next) next = sno + 1;
            addRow(next);
        }
        setWidths();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
}

// A click that finds no row: the user gets an entry row again if the grid has none to fill.
void text_cond::keepEntryRow() {
    if (fg->rows() > 0 && !isComplete(fg->rows() - 1)) return;
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        if (fg->rows() > 0) next = std::max(next, fg->textMatrix(fg->rows() - 1, kSno).toInt() + 1);
        addRow(next);
        setWidths();
    } catch (const std::exception&) {  // only a convenience: the user can still leave or press OK
    }
}

bool text_cond::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fg->viewport() && event->type() == QEvent::MouseButtonPress &&
        !fg->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
        keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void text_cond::Command3_Click() {
    const int r = fg->row();
    if (r >= 0) {
        try {
            condrows::deleteRow(owner_.conn, owner_.f_select_no, fg->textMatrix(r, kSno).toInt());
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
            return;
        }
        fg->removeItem(r);
    }
    setWidths();
}

void text_cond::Command1_Click() {
    QList<int> numbers;
    QList<condrows::TextRow> complete;
    for (int r = 0; r < fg->rows(); ++r) {
        bool numbered = false;
        const int sno = fg->textMatrix(r, kSno).toInt(&numbered);
        if (numbered) numbers << sno;
        if (!isComplete(r)) continue;
        // Every row is checked before anything is deleted, so that a refused row loses nothing.
        if (conditionchecks::characterCount(fg->textMatrix(r, kValue)) > conditionchecks::kMaxCompareText) {
            fg->selectRow(r);
            forms::msgBox(this, u"条件名が文字列長すぎます"_s);
            return;
        }
        complete << condrows::TextRow{sno, fg->textMatrix(r, kValue), fg->textMatrix(r, kMethod)};
    }
    try {
        // Within the editor's transaction: a failure undoes this OK's statements and nothing else.
        db::Transaction rewrite(owner_.conn);
        for (int sno : numbers) condrows::deleteRow(owner_.conn, owner_.f_select_no, sno);
        for (const condrows::TextRow& row : complete)
            condrows::insertTextRow(owner_.conn, owner_.f_select_no, field_id, row);
        rewrite.commit();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return;
    }
    for (int r = fg->rows() - 1; r >= 0; --r)
        if (!isComplete(r)) fg->removeItem(r);
    setWidths();

    if (fg->rows() > 0) {
        if (!commit()) return;
        forms::msgBox(this, u"設定完了！"_s);
    } else if (owner_.cond_mode) {
        if (!commit()) return;  // every stored row was removed
    } else {
        forms::msgBox(this, u"入力に誤りがあります。"_s);
        return;
    }
    committed = true;
    try {
        owner_.Check1_Click();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
    accept();
}

bool text_cond::commit() {
    try {
        owner_.conn.commitTrans();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return false;
    }
    inTransaction_ = false;
    return true;
}

void text_cond::rollback() {
    inTransaction_ = false;
    owner_.conn.rollbackTrans();
}

void text_cond::done(int result) {
    if (!committed && inTransaction_) {
        try {
            rollback();
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
        }
    }
    QDialog::done(result);
}
