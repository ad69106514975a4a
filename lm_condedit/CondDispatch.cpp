// The dispatch of cond: a double-click on a field's row, or 条件の設定, opens the value editor that
// the field's attribute calls for.
#include "lm_condedit/cond.h"

#include "lm_condedit/CondRows.h"
#include "lm_condedit/Failure.h"
#include "lm_condedit/range_cond.h"
#include "lm_condedit/text_cond.h"
#include "lm_condedit/yesno_cond.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
// These are fixed fieldGrid column positions used for a yes/no field. A non-empty kText cell marks
// an existing row, whose number is in kSno.
constexpr int kText = 5;
constexpr int kSno = 6;
}  // namespace

void cond::openValueEditor() {
    const int row = fieldGrid->row();
    // With no current grid row there is nothing to open.
    if (row < 0) return;
    try {
        EditorRequest request;
        request.fieldId = fieldGrid->textMatrix(row, fieldGrid->colIndex(u"field_id"_s));
        request.fieldName = fieldGrid->textMatrix(row, fieldGrid->colIndex(u"field_name"_s));
        const QString attr = fieldGrid->textMatrix(row, fieldGrid->colIndex(u"attr"_s));
        // The next SNO of the set is drawn before any editor opens and numbers the blank row it
        // adds; stored SNOs 1 to 4, for example, give 5.
        request.sno = condrows::nextSno(conn, f_select_no);
        // cond_mode starts false here, and the text and range editors set it true only when they
        // load stored rows.
        cond_mode = false;
        // The T and M attributes share the text editor.
        if (attr == u"T"_s || attr == u"M"_s) {
            editTextConditions(request);
        } else if (attr == u"D"_s) {
            editDateConditions(request);
        } else if (attr == u"N"_s) {
            editNumberConditions(request);
        } else if (attr == u"B"_s) {
            // A field with its yes/no row edits that row; otherwise the row gets the next number.
            if (!fieldGrid->textMatrix(row, kText).isEmpty())
                request.sno = fieldGrid->textMatrix(row, kSno).toInt();
            editYesNoCondition(request);
        } else {
            forms::msgBox(this, u"設定のField_IDの属性を知らない。"_s);
        }
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
}

void cond::editTextConditions(const EditorRequest& request) {
    text_cond editor(*this);
    editor.fieldLabel->setText(request.fieldName);
    editor.field_id = request.fieldId;
    const QList<condrows::TextRow> rows = condrows::textRows(conn, f_select_no, request.fieldId);
    // Stored rows load first, followed by one blank row numbered request.sno for a new condition.
    for (const condrows::TextRow& r : rows) editor.addRow(r.sno, r.value, r.method);
    if (!rows.isEmpty()) cond_mode = true;
    editor.addRow(request.sno);
    editor.setColumns();
    forms::execModal(&editor);
}

void cond::editDateConditions(const EditorRequest& request) {
    date_cond editor(*this);
    editRanges(editor, request);
}

void cond::editNumberConditions(const EditorRequest& request) {
    number_cond editor(*this);
    editRanges(editor, request);
}

// Shared by the date and number editors; kindLetter picks the D or N columns and the use_type.
void cond::editRanges(range_cond& editor, const EditorRequest& request) {
    editor.fieldLabel->setText(request.fieldName);
    editor.field_id = request.fieldId;
    const QList<condrows::RangeRow> rows = condrows::rangeRows(conn, f_select_no, request.fieldId, editor.kindLetter());
    for (const condrows::RangeRow& r : rows) editor.addRow(r.sno, r.fromVal, r.fromMethod, r.toVal, r.toMethod);
    if (!rows.isEmpty()) cond_mode = true;
    editor.addRow(request.sno);
    editor.setColumns();
    forms::execModal(&editor);
}

void cond::editYesNoCondition(const EditorRequest& request) {
    yesno_cond editor(*this);
    // The up_ fields name the set, the row and the field before load() runs.
    editor.up_select_no = f_select_no;
    editor.up_sno = request.sno;
    editor.up_field_id = request.fieldId;
    editor.fieldLabel->setText(request.fieldName);
    editor.load();
    forms::execModal(&editor);
}
