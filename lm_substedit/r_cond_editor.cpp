#include "r_cond_editor.h"

#include "FlexGrid.h"
#include "MessageBox.h"
#include "Named.h"
#include "replace_create.h"
#include "replaceForm.h"
#include "ReportFailure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using forms::named;

namespace {
constexpr int kSno = 3;
}  // namespace

r_cond_editor::r_cond_editor(replace_create& editor, const QString& name)
    : QDialog(&editor), editor_(editor), transaction_(editor.list.conn) {
    setObjectName(name);
    setWindowTitle(u"置換条件の設定"_s);
    fieldLabel = named(new QLabel(editor.f_fieldname, this), u"fieldLabel"_s);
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
    resize(560, 320);

    conditionGrid->click = [this](int, int) { onGridClick(); };
    conditionGrid->viewport()->installEventFilter(this);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &r_cond_editor::onDelete);
}

r_cond_editor::~r_cond_editor() = default;

void r_cond_editor::load() {
    for (const ReplaceCond& row : editor_.list.store.conditions(editor_.f_replace_cond_no, editor_.list.f_replace_no))
        if (row.useType == kindLetter()) addRow(row.sno, &row);
    editor_.cond_mode = conditionGrid->rows() > 0;
    addRow(editor_.sno_current, nullptr);
    setColumns();
}

QString r_cond_editor::cell(int row, int col) const { return conditionGrid->textMatrix(row, col); }

int r_cond_editor::snoOf(int row) const { return cell(row, kSno).toInt(); }

ReplaceCond r_cond_editor::rowOf(int row) const {
    ReplaceCond r;
    r.replaceNo = editor_.list.f_replace_no;
    r.condSetNo = editor_.f_replace_cond_no;
    r.sno = snoOf(row);
    r.useType = kindLetter();
    return r;
}

void r_cond_editor::onGridClick() {
    const int r = conditionGrid->row();
    if (r < 0) {
        keepEntryRow();
        return;
    }
    forms::runReported(this, [&] {
        int next = editor_.list.store.nextSno(editor_.f_replace_cond_no, editor_.list.f_replace_no);
        const bool last = r == conditionGrid->rows() - 1;
        if (isBlank(r) && !last) {
            conditionGrid->removeItem(r);  // from the grid only: a stored row stays until OK
        } else if (!isBlank(r) && last) {
            next = std::max(next, snoOf(r) + 1);
            addRow(next, nullptr);
        }
        setWidths();
    });
}

// A click that finds no row: the user gets an entry row again if the grid has none to fill.
void r_cond_editor::keepEntryRow() {
    if (conditionGrid->rows() > 0 && isBlank(conditionGrid->rows() - 1)) return;
    forms::runReported(this, [&] {
        int next = editor_.list.store.nextSno(editor_.f_replace_cond_no, editor_.list.f_replace_no);
        if (conditionGrid->rows() > 0) next = std::max(next, snoOf(conditionGrid->rows() - 1) + 1);
        addRow(next, nullptr);
        setWidths();
    });
}

bool r_cond_editor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == conditionGrid->viewport() && event->type() == QEvent::MouseButtonPress &&
        !conditionGrid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
        keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void r_cond_editor::onDelete() {
    const int r = conditionGrid->row();
    if (r >= 0) {
        try {
            editor_.list.store.deleteCond(editor_.list.f_replace_no, editor_.f_replace_cond_no, snoOf(r));
        } catch (const std::exception& e) {
            forms::reportFailure(this, e);
            return;
        }
        conditionGrid->removeItem(r);
    }
    setWidths();
}

bool r_cond_editor::store(const std::function<void()>& statements) {
    try {
        // Within the dialog's transaction: a failure undoes this OK's statements and nothing else.
        db::Transaction rewrite(editor_.list.conn);
        statements();
        rewrite.commit();
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return false;
    }
    return true;
}

void r_cond_editor::finish() {
    if (conditionGrid->rows() == 0 && !editor_.cond_mode) {
        forms::msgBox(this, u"入力に誤りがあります。"_s);
        return;
    }
    if (conditionGrid->rows() > 0 && editor_.f_cond_value == 0) {
        if (!store([this] { editor_.addConditionBranch(false); })) return;
    }
    try {
        transaction_.commit();
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    committed = true;
    forms::msgBox(this, u"設定完了！"_s);
    accept();
}

void r_cond_editor::done(int result) {
    if (transaction_.isOpen()) forms::runReported(this, [this] { transaction_.rollback(); });
    QDialog::done(result);
    editor_.afterDialog();
}
