// The wizard's field grid: its columns, the row moves and the checks of each edit.
#include "lm_dbbuild/lm_dbbuildForm.h"

#include "lm_dbbuild/FieldChecks.h"
#include "lm_dbbuild/FieldGrid.h"
#include "addressbook/Schema.h"
#include "platform/forms/Twips.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Col { kNo = 0, kId = 1, kName = 2, kType = 3, kSize = 4, kIme = 5, kMail = 6, kFax = 7, kMark = 8 };

const int kNoTwips = 300;  // the row number column's opening width
const int kOpeningTwips[] = {kNoTwips, 1200, 960, 960, 795, 705, 960, 960};

const QString kText = u"文字"_s;
const QString kMemo = u"メモ"_s;

bool takesIme(const QString& type) { return type == kText || type == kMemo; }
bool takesNoIme(const QString& type) { return type == u"YESNO"_s || type == u"日付"_s || type == u"数字"_s; }

}  // namespace

void lm_dbbuildForm::InitFieldGrid() {
    fieldGrid->setRows(0);
    fieldGrid->setCols(10);
    fieldGrid->setMultiRowSelection(true);
    fieldGrid->setHeaders({QString(), u"フィールドID"_s, u"項目名"_s, u"属性"_s, u"サイズ"_s, u"IME"_s,
                           u"メールアドレス"_s, u"FAX番号"_s, QString(), QString()});
    for (int c = 0; c < 8; ++c) fieldGrid->setColWidth(c, kOpeningTwips[c]);
    fieldGrid->setColComboList(kType, u"文字|数字|日付|YESNO|メモ"_s);
    fieldGrid->setColComboList(kIme, u"ON|OFF"_s);
    fieldGrid->setColComboList(kMail, u" |PCメール|携帯メール"_s);
    fieldGrid->setColComboList(kFax, u" |公用FAX|私用FAX"_s);
    for (int c = kMail; c <= FieldGrid::kLoadedMark; ++c) fieldGrid->setColHidden(c, true);
    fieldGrid->setColEditable(kNo, false);  // the row number
    // A name takes no more characters than the book's FIELD_NAME holds, so none is cut or refused at the build.
    fieldGrid->setColMaxLength(kName, schema::textSize(u"FIELD"_s, u"FIELD_NAME"_s));
    fitColumns();
}

void lm_dbbuildForm::RenumberRows() {
    for (int r = 0; r < fieldGrid->rows(); ++r) fieldGrid->setTextMatrix(r, kNo, QString::number(r + 1));
    fitColumns();
}

// Row 10 and row 100 show whole numbers, ids and names (メールアドレス1, 最終訪問日) whole texts; no column
// gets narrower than it opens.
void lm_dbbuildForm::fitColumns() {
    fieldGrid->resizeColumnToContents(kNo);
    fieldGrid->setColumnWidth(kNo, std::max(fieldGrid->columnWidth(kNo), forms::twipsToPixels(kNoTwips)));
    for (int c : {kId, kName})
        fieldGrid->setColWidth(c, std::max(kOpeningTwips[c], fieldGrid->fittingColWidth(c, fieldGrid->rows())));
}

bool lm_dbbuildForm::isNewRow(int row) const { return !fieldGrid->isLoaded(row); }

// Where rows are added: after the first selected row, else after the last (-1: the grid is empty).
int lm_dbbuildForm::insertionRow() const {
    const QList<int> selected = fieldGrid->selectedRows();
    return selected.isEmpty() ? fieldGrid->rows() - 1 : selected.first();
}

void lm_dbbuildForm::setImeList(int row) {
    const QString type = fieldGrid->textMatrix(row, kType);
    if (takesIme(type)) {
        fieldGrid->setColComboList(kIme, u"ON|OFF"_s);
        if (fieldGrid->textMatrix(row, kIme).isEmpty()) fieldGrid->setTextMatrix(row, kIme, u"ON"_s);
    } else if (takesNoIme(type)) {
        fieldGrid->setTextMatrix(row, kIme, QString());
        fieldGrid->setColComboList(kIme, u" "_s);
    }
}

void lm_dbbuildForm::onRowsSelected() {
    const QList<int> selected = fieldGrid->selectedRows();
    bool allNew = !selected.isEmpty();
    for (const int r : selected) allNew = allNew && isNewRow(r);
    removeRowsButton->setEnabled(allNew);
    upButton->setEnabled(allNew);
    downButton->setEnabled(allNew);
    if (fieldGrid->row() >= 0) setImeList(fieldGrid->row());
}

void lm_dbbuildForm::onBeforeEdit(int row, int col, bool* cancel) {
    // Loaded rows and built-in template rows are read-only, and only a text field has a size.
    const bool locked = !fieldGrid->textMatrix(row, kMark).isEmpty();
    const bool noSize = col == kSize && fieldGrid->textMatrix(row, kType) != kText;
    if (col == kNo || locked || noSize) {
        *cancel = true;
        return;
    }
    if (col == kIme) setImeList(row);  // the list of the row being edited, whatever was selected last
}

void lm_dbbuildForm::onEditKey(int row, int col, int key) {
    if (col != kSize || fieldGrid->textMatrix(row, kType) != kText) return;
    const bool character = key > 0 && key < Qt::Key_Escape;  // keys that type something
    if (character && (key < Qt::Key_0 || key > Qt::Key_9)) {
        // After the key has gone in: a box opened inside the editor's key handling would close the
        // editor under it.
        QTimer::singleShot(0, this, [this] { message(u"数字を入力してください。"_s, forms::Icon::Exclamation); });
    }
}

void lm_dbbuildForm::onAfterEdit(int row, int) {
    const fieldchecks::SizeResult size =
        fieldchecks::checkSize(row + 1, fieldGrid->textMatrix(row, kSize), fieldGrid->textMatrix(row, kType));
    for (const QString& m : size.messages) message(m, forms::Icon::Exclamation);
    fieldGrid->setTextMatrix(row, kSize, size.size);
    const fieldchecks::IdResult id =
        fieldchecks::filterId(fieldchecks::withoutQuotes(fieldGrid->textMatrix(row, kId)));
    fieldGrid->setTextMatrix(row, kName, fieldchecks::withoutQuotes(fieldGrid->textMatrix(row, kName)));
    if (id.removed) message(u"使用不可の文字があるので､その文字が削除されます｡"_s, forms::Icon::Exclamation);
    fieldGrid->setTextMatrix(row, kId, id.id);
    fitColumns();
}

void lm_dbbuildForm::onUp() {
    if (!fieldGrid->finishEdit()) return;
    const QList<int> selected = fieldGrid->selectedRows();
    if (selected.isEmpty()) return;
    if (selected.first() < 1) {
        message(u"最初のレコードです。"_s);
    } else if (fieldGrid->isLoaded(selected.first() - 1)) {
        message(u"元のレコードの上に移動できません。"_s);
    } else {
        // Rows already packed at the top stay where they are.
        for (int i = 0; i < selected.size(); ++i)
            if (selected.at(i) > i) fieldGrid->moveRow(selected.at(i), selected.at(i) - 1);
    }
    RenumberRows();
}

void lm_dbbuildForm::onDown() {
    if (!fieldGrid->finishEdit()) return;
    const QList<int> selected = fieldGrid->selectedRows();
    if (selected.isEmpty()) return;
    const int count = static_cast<int>(selected.size());
    if (selected.first() == fieldGrid->rows() - 1) {
        message(u"最後のレコードです。"_s);
    } else {
        // From the bottom; rows already packed at the bottom stay where they are.
        for (int i = count - 1; i >= 0; --i)
            if (selected.at(i) + count != fieldGrid->rows() + i)
                fieldGrid->moveRow(selected.at(i), selected.at(i) + 1);
    }
    RenumberRows();
}

void lm_dbbuildForm::onRemove() {
    if (!fieldGrid->finishEdit()) return;
    const QList<int> selected = fieldGrid->selectedRows();
    if (selected.isEmpty() || !isNewRow(selected.first())) return;
    for (qsizetype i = selected.size() - 1; i >= 0; --i)
        if (isNewRow(selected.at(i))) fieldGrid->removeItem(selected.at(i));
    RenumberRows();
    removeRowsButton->setEnabled(false);
}

void lm_dbbuildForm::onAddField() {
    const int p = insertionRow();
    const int row = p < 0 || isNewRow(p) ? p + 1 : fieldGrid->rows();
    fieldGrid->addItem(QString(), row);
    fieldGrid->setTextMatrix(row, kType, kText);
    fieldGrid->setTextMatrix(row, kIme, u"ON"_s);
    fieldGrid->selectRow(row);
    RenumberRows();
}
