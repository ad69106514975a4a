/*
 * Shared base of the condition grid dialogs: the constructor builds the common frame, begins the
 * dialog's transaction and gives the entry-row helper its hooks into the subclass. load shows the
 * set's stored rows of this kind plus one entry row. A subclass's OK writes through store, then
 * calls finish to commit and accept. Clicks, presses below the rows and Delete run through
 * runReported, so their failures are shown, not thrown.
 */
#include "lm_substedit/r_cond_editor.h"

#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/SubstFailure.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
// Grid column of the sno: the fourth header, after #Rec, replace_no and replace_cond_no, in both
// kinds of grid.
constexpr int kSno = 3;
}  // namespace

r_cond_editor::r_cond_editor(replace_create& editor, const QString& name)
    : QDialog(&editor), editor_(editor), transaction_(editor.list.conn) {
    setObjectName(name);
    const condgrid::Frame frame = condgrid::buildFrame(this, u"置換条件の設定"_s, editor.f_fieldname);
    fieldLabel = frame.fieldLabel;
    conditionGrid = frame.conditionGrid;
    okButton = frame.okButton;
    cancelButton = frame.cancelButton;
    deleteButton = frame.deleteButton;
    resize(560, 320);
    // The helper gets the grid, the sno column, the blank-row test, a way to append an entry row,
    // the next free sno of this set from the store, and the width reset.
    rows_ = {conditionGrid, kSno, [this](int row) { return isBlank(row); },
             [this](int sno) { addRow(sno, nullptr); },
             [this] { return editor_.list.store.nextSno(editor_.f_replace_cond_no, editor_.list.f_replace_no); },
             [this] { setWidths(); }};

    conditionGrid->click = [this](int, int) { onGridClick(); };
    // Presses on the viewport reach eventFilter, which is how a press below the last row is seen.
    conditionGrid->viewport()->installEventFilter(this);
    connect(deleteButton, &QPushButton::clicked, this, &r_cond_editor::onDelete);
}

r_cond_editor::~r_cond_editor() = default;

void r_cond_editor::load() {
    // Rows of other kinds in the same set are skipped here and stay untouched in the store.
    for (const ReplaceCond& row : editor_.list.store.conditions(editor_.f_replace_cond_no, editor_.list.f_replace_no))
        if (row.useType == kindLetter()) addRow(row.sno, &row);
    // Read before the entry row is appended, so it is true only when stored rows of this kind were
    // shown.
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

void r_cond_editor::onGridClick() { substedit::runReported(this, [this] { rows_.click(); }); }

// A click that finds no row: the user gets an entry row again if the grid has none to fill.
void r_cond_editor::keepEntryRow() { substedit::runReported(this, [this] { rows_.keepEntryRow(); }); }

bool r_cond_editor::eventFilter(QObject* watched, QEvent* event) {
    if (rows_.pressBelowRows(watched, event)) keepEntryRow();
    return QDialog::eventFilter(watched, event);
}

void r_cond_editor::onDelete() {
    substedit::runReported(this, [this] {
        rows_.deleteCurrent([this](int sno) {
            editor_.list.store.deleteCond(editor_.list.f_replace_no, editor_.f_replace_cond_no, sno);
        });
    });
}

bool r_cond_editor::store(const std::function<void()>& statements) {
    return condgrid::storeInSavepoint(this, editor_.list.conn, statements);
}

void r_cond_editor::finish() {
    if (conditionGrid->rows() == 0 && !editor_.cond_mode) {
        forms::msgBox(this, u"入力に誤りがあります。"_s);
        return;
    }
    // With rows left and f_cond_value 0 the branch is added in its own store call; if that fails
    // the dialog stays open and nothing is committed.
    if (conditionGrid->rows() > 0 && editor_.f_cond_value == 0) {
        if (!store([this] { editor_.addConditionBranch(false); })) return;
    }
    if (!transaction_.commitShown(this)) return;
    committed = true;
    forms::msgBox(this, u"設定完了！"_s);
    accept();
}

// Runs for every close, OK or Cancel; the editor is told only after the dialog has finished.
void r_cond_editor::done(int result) {
    transaction_.closeShown(this);
    QDialog::done(result);
    editor_.afterDialog();
}
