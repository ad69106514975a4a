#include "cond_editor.h"

#include "CondRows.h"
#include "Failure.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "Named.h"
#include "cond.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using forms::named;

namespace {
constexpr int kSno = 2;
}  // namespace

cond_editor::cond_editor(cond& owner, const QString& name) : QDialog(&owner), owner_(owner) {
    setObjectName(name);
    setWindowTitle(u"抽出条件の設定"_s);
    fieldLabel = named(new QLabel(this), u"fieldLabel"_s);
    conditionGrid = named(new grid::FlexGrid(this), u"conditionGrid"_s);
    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancelButton"_s);
    deleteButton = named(new QPushButton(u"削除"_s, this), u"deleteButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldLabel);
    layout->addWidget(conditionGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    conditionGrid->click = [this](int, int) { onGridClick(); };
    conditionGrid->viewport()->installEventFilter(this);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &cond_editor::onDelete);

    owner_.conn.beginTrans();
    inTransaction_ = true;
}

cond_editor::~cond_editor() {
    if (!inTransaction_) return;
    try {
        rollback();
    } catch (...) {  // the connection rolls back when it is released
    }
}

QString cond_editor::cell(int row, int col) const { return conditionGrid->textMatrix(row, col); }

void cond_editor::onGridClick() {
    const int r = conditionGrid->row();
    if (r < 0) {
        keepEntryRow();
        return;
    }
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        const bool last = r == conditionGrid->rows() - 1;
        if (isBlank(r) && !last) {
            conditionGrid->removeItem(r);  // from the grid only: a stored row stays as it is
        } else if (!isBlank(r) && last) {
            const int sno = cell(r, kSno).toInt();
            if (sno >= next) next = sno + 1;
            addEntryRow(next);
        }
        setWidths();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
}

// A click that finds no row: the user gets an entry row again if the grid has none to fill.
void cond_editor::keepEntryRow() {
    if (conditionGrid->rows() > 0 && isBlank(conditionGrid->rows() - 1)) return;
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        if (conditionGrid->rows() > 0)
            next = std::max(next, cell(conditionGrid->rows() - 1, kSno).toInt() + 1);
        addEntryRow(next);
        setWidths();
    } catch (const std::exception&) {  // only a convenience: the user can still leave or press OK
    }
}

bool cond_editor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == conditionGrid->viewport() && event->type() == QEvent::MouseButtonPress &&
        !conditionGrid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
        keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void cond_editor::onDelete() {
    const int r = conditionGrid->row();
    if (r >= 0) {
        try {
            condrows::deleteRow(owner_.conn, owner_.f_select_no, cell(r, kSno).toInt());
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
            return;
        }
        conditionGrid->removeItem(r);
    }
    setWidths();
}

bool cond_editor::store(const std::function<void()>& statements) {
    try {
        // Within the editor's transaction: a failure undoes this OK's statements and nothing else.
        db::Transaction rewrite(owner_.conn);
        statements();
        rewrite.commit();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return false;
    }
    return true;
}

void cond_editor::finish() {
    if (conditionGrid->rows() > 0) {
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
        owner_.refreshGrid();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
    accept();
}

bool cond_editor::commit() {
    try {
        owner_.conn.commitTrans();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return false;
    }
    inTransaction_ = false;
    return true;
}

void cond_editor::rollback() {
    inTransaction_ = false;
    owner_.conn.rollbackTrans();
}

void cond_editor::done(int result) {
    if (!committed && inTransaction_) {
        try {
            rollback();
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
        }
    }
    QDialog::done(result);
}
