// The wizard's field grid: its columns, the row moves and the checks of each edit.
#include "lm_dbbuildForm.h"

#include "FieldChecks.h"
#include "FieldGrid.h"

#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

enum Col { kNo = 0, kId = 1, kName = 2, kType = 3, kSize = 4, kIme = 5, kMail = 6, kFax = 7, kMark = 8 };

const QString kText = u"文字"_s;
const QString kMemo = u"メモ"_s;

bool takesIme(const QString& type) { return type == kText || type == kMemo; }
bool takesNoIme(const QString& type) { return type == u"YESNO"_s || type == u"日付"_s || type == u"数字"_s; }

}  // namespace

FieldGrid* lm_dbbuildForm::grid() const { return static_cast<FieldGrid*>(fg1); }

void lm_dbbuildForm::InitFieldGrid() {
    fg1->setRows(0);
    fg1->setCols(10);
    fg1->setMultiRowSelection(true);
    fg1->setHeaders({QString(), u"フィールドID"_s, u"項目名"_s, u"属性"_s, u"サイズ"_s, u"IME"_s, u"メールアドレス"_s,
                     u"FAX番号"_s, QString(), QString()});
    const int widths[] = {300, 1200, 960, 960, 795, 705, 960, 960};
    for (int c = 0; c < 8; ++c) fg1->setColWidth(c, widths[c]);
    fg1->setColComboList(kType, u"文字|数字|日付|YESNO|メモ"_s);
    fg1->setColComboList(kIme, u"ON|OFF"_s);
    fg1->setColComboList(kMail, u" |PCメール|携帯メール"_s);
    fg1->setColComboList(kFax, u" |公用FAX|私用FAX"_s);
    for (int c = kMail; c <= FieldGrid::kLoadedMark; ++c) fg1->setColHidden(c, true);
    fg1->setColEditable(kNo, false);  // the row number
}

void lm_dbbuildForm::RenumberRows() {
    for (int r = 0; r < fg1->rows(); ++r) fg1->setTextMatrix(r, kNo, QString::number(r + 1));
}

bool lm_dbbuildForm::isNewRow(int row) const { return !grid()->isLoaded(row); }

// Where rows are added: after the first selected row, else after the last (-1: the grid is empty).
int lm_dbbuildForm::insertionRow() const {
    const QList<int> selected = fg1->selectedRows();
    return selected.isEmpty() ? fg1->rows() - 1 : selected.first();
}

void lm_dbbuildForm::setImeList(int row) {
    const QString type = fg1->textMatrix(row, kType);
    if (takesIme(type)) {
        fg1->setColComboList(kIme, u"ON|OFF"_s);
        if (fg1->textMatrix(row, kIme).isEmpty()) fg1->setTextMatrix(row, kIme, u"ON"_s);
    } else if (takesNoIme(type)) {
        fg1->setTextMatrix(row, kIme, QString());
        fg1->setColComboList(kIme, u" "_s);
    }
}

void lm_dbbuildForm::fg1_SelChange() {
    const QList<int> selected = fg1->selectedRows();
    bool allNew = !selected.isEmpty();
    for (const int r : selected) allNew = allNew && isNewRow(r);
    Command5->setEnabled(allNew);
    Command3->setEnabled(allNew);
    Command6->setEnabled(allNew);
    if (fg1->row() >= 0) setImeList(fg1->row());
}

void lm_dbbuildForm::fg1_BeforeEdit(int row, int col, bool* cancel) {
    // Loaded rows and built-in template rows are read-only, and only a text field has a size.
    const bool locked = !fg1->textMatrix(row, kMark).isEmpty();
    const bool noSize = col == kSize && fg1->textMatrix(row, kType) != kText;
    if (col == kNo || locked || noSize) {
        *cancel = true;
        return;
    }
    if (col == kIme) setImeList(row);  // the list of the row being edited, whatever was selected last
}

void lm_dbbuildForm::fg1_KeyDownEdit(int row, int col, int key) {
    if (col != kSize || fg1->textMatrix(row, kType) != kText) return;
    const bool character = key > 0 && key < Qt::Key_Escape;  // keys that type something
    if (character && (key < Qt::Key_0 || key > Qt::Key_9)) {
        // After the key has gone in: a box opened inside the editor's key handling would close the
        // editor under it.
        QTimer::singleShot(0, this, [this] { message(u"数字を入力してください。"_s, forms::Icon::Exclamation); });
    }
}

void lm_dbbuildForm::fg1_AfterEdit(int row, int) {
    const fieldchecks::SizeResult size =
        fieldchecks::checkSize(row + 1, fg1->textMatrix(row, kSize), fg1->textMatrix(row, kType));
    for (const QString& m : size.messages) message(m, forms::Icon::Exclamation);
    fg1->setTextMatrix(row, kSize, size.size);
    const fieldchecks::IdResult id =
        fieldchecks::filterId(fieldchecks::withoutQuotes(fg1->textMatrix(row, kId)));
    fg1->setTextMatrix(row, kName, fieldchecks::withoutQuotes(fg1->textMatrix(row, kName)));
    if (id.removed) message(u"使用不可の文字があるので､その文字が削除されます｡"_s, forms::Icon::Exclamation);
    fg1->setTextMatrix(row, kId, id.id);
}

void lm_dbbuildForm::Command3_Click() {
    const QList<int> selected = fg1->selectedRows();
    if (selected.isEmpty()) return;
    if (selected.first() < 1) {
        message(u"最初のレコードです。"_s);
    } else if (grid()->isLoaded(selected.first() - 1)) {
        message(u"元のレコードの上に移動できません。"_s);
    } else {
        // Rows already packed at the top stay where they are.
        for (int i = 0; i < selected.size(); ++i)
            if (selected.at(i) > i) fg1->moveRow(selected.at(i), selected.at(i) - 1);
    }
    RenumberRows();
}

void lm_dbbuildForm::Command6_Click() {
    const QList<int> selected = fg1->selectedRows();
    if (selected.isEmpty()) return;
    const int count = static_cast<int>(selected.size());
    if (selected.first() == fg1->rows() - 1) {
        message(u"最後のレコードです。"_s);
    } else {
        // From the bottom; rows already packed at the bottom stay where they are.
        for (int i = count - 1; i >= 0; --i)
            if (selected.at(i) + count != fg1->rows() + i) fg1->moveRow(selected.at(i), selected.at(i) + 1);
    }
    RenumberRows();
}

void lm_dbbuildForm::Command5_Click() {
    const QList<int> selected = fg1->selectedRows();
    if (selected.isEmpty() || !isNewRow(selected.first())) return;
    for (qsizetype i = selected.size() - 1; i >= 0; --i)
        if (isNewRow(selected.at(i))) fg1->removeItem(selected.at(i));
    RenumberRows();
    Command5->setEnabled(false);
}

void lm_dbbuildForm::Command8_Click() {
    const int p = insertionRow();
    const int row = p < 0 || isNewRow(p) ? p + 1 : fg1->rows();
    fg1->addItem(QString(), row);
    fg1->setTextMatrix(row, kType, kText);
    fg1->setTextMatrix(row, kIme, u"ON"_s);
    fg1->selectRow(row);
    RenumberRows();
}
