#include "cond_editor.h"

#include "CondRows.h"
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
}  // namespace

cond_editor::cond_editor(cond& owner, const QString& name) : QDialog(&owner), owner_(owner) {
    setObjectName(name);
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

    fg->click = [this](int, int) { fg_Click(); };
    fg->viewport()->installEventFilter(this);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &cond_editor::Command3_Click);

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

void cond_editor::fg_Click() {
    const int r = fg->row();
    if (r < 0) {
        keepEntryRow();
        return;
    }
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        const bool last = r == fg->rows() - 1;
        if (isBlank(r) && !last) {
            fg->removeItem(r);  // from the grid only: a stored row stays as it is
        } else if (!isBlank(r) && last) {
            const int sno = fg->textMatrix(r, kSno).toInt();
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
    if (fg->rows() > 0 && isBlank(fg->rows() - 1)) return;
    try {
        int next = condrows::nextSno(owner_.conn, owner_.f_select_no);
        if (fg->rows() > 0) next = std::max(next, fg->textMatrix(fg->rows() - 1, kSno).toInt() + 1);
        addEntryRow(next);
        setWidths();
    } catch (const std::exception&) {  // only a convenience: the user can still leave or press OK
    }
}

bool cond_editor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fg->viewport() && event->type() == QEvent::MouseButtonPress &&
        !fg->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
        keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void cond_editor::Command3_Click() {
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
