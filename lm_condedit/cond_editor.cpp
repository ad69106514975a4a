/*
 * Base of the value editors opened from the condition set window. The constructor builds the
 * shared frame and begins a transaction on the owner's connection. condgrid::EntryRows drives the
 * entry-row behaviour through the subclass's isBlank, addEntryRow and setWidths. A subclass's OK
 * stores its rows with store and then calls finish, which commits and refreshes the owner's grid;
 * done closes the transaction however the window ends.
 */
#include "lm_condedit/cond_editor.h"

#include "lm_condedit/CondRows.h"
#include "lm_condedit/Failure.h"
#include "lm_condedit/cond.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSno = 2;
}  // namespace

cond_editor::cond_editor(cond& owner, const QString& name)
    : QDialog(&owner), owner_(owner), transaction_(owner.conn) {
    setObjectName(name);
    const condgrid::Frame frame = condgrid::buildFrame(this, u"抽出条件の設定"_s, QString());
    fieldLabel = frame.fieldLabel;
    conditionGrid = frame.conditionGrid;
    okButton = frame.okButton;
    cancelButton = frame.cancelButton;
    deleteButton = frame.deleteButton;
    // The next SNO is asked of the database each time it is needed, for the owner's current set.
    rows_ = {conditionGrid, kSno, [this](int row) { return isBlank(row); }, [this](int sno) { addEntryRow(sno); },
             [this] { return condrows::nextSno(owner_.conn, owner_.f_select_no); }, [this] { setWidths(); }};

    conditionGrid->click = [this](int, int) { onGridClick(); };
    conditionGrid->viewport()->installEventFilter(this);
    connect(deleteButton, &QPushButton::clicked, this, &cond_editor::onDelete);
}

cond_editor::~cond_editor() = default;

QString cond_editor::cell(int row, int col) const { return conditionGrid->textMatrix(row, col); }

void cond_editor::onGridClick() {
    if (conditionGrid->row() < 0) {
        keepEntryRow();
        return;
    }
    try {
        rows_.click();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
}

// A click that finds no row: the user gets an entry row again if the grid has none to fill.
void cond_editor::keepEntryRow() {
    try {
        rows_.keepEntryRow();
    } catch (const std::exception&) {  // only a convenience: the user can still leave or press OK
    }
}

bool cond_editor::eventFilter(QObject* watched, QEvent* event) {
    // A press on the viewport below the last row is handled like a click that finds no row.
    if (rows_.pressBelowRows(watched, event)) keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void cond_editor::onDelete() {
    try {
        rows_.deleteCurrent([this](int sno) { condrows::deleteRow(owner_.conn, owner_.f_select_no, sno); });
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
}

bool cond_editor::store(const std::function<void()>& statements) {
    return condgrid::storeInSavepoint(this, owner_.conn, statements);
}

// A grid with rows commits. An empty grid commits only when the field had stored conditions of
// this kind (cond_mode), meaning the user removed them all; an empty grid for a field with none is
// refused. A failed commit leaves the window open.
void cond_editor::finish() {
    if (conditionGrid->rows() > 0) {
        if (!transaction_.commitShown(this)) return;
        forms::msgBox(this, u"設定完了！"_s);
    } else if (owner_.cond_mode) {
        if (!transaction_.commitShown(this)) return;  // every stored row was removed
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

void cond_editor::done(int result) {
    // Runs for accept and reject alike, so the transaction is closed whichever way the window
    // ends.
    transaction_.closeShown(this);
    QDialog::done(result);
}
