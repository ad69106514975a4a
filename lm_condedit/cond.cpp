/*
 * Runs the one condition set window. set_cond loads a folder node and either reloads that node's
 * existing set (modify mode) or draws a new set number and lists the fields (create mode). The
 * field grid holds one row per field and one row per stored condition, with hidden columns
 * carrying ids; show_naiyo renders a condition's text and mergeFieldNames spans equal neighbouring
 * names. OK checks the name and stores the set through condrows, while the conditions themselves
 * are stored by the value editors. conn must be open for every call, as folderClass arranges.
 */
#include "lm_condedit/cond.h"

#include "lm_condedit/NameCommentFields.h"

#include "addressbook/SeqNo.h"
#include "lm_condedit/CondRows.h"
#include "lm_condedit/Failure.h"
#include "lm_condedit/FolderRows.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/ConditionChecks.h"
#include "windowparts/NameBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// Column indices into the field grid, matching the seven columns show_field sets: 2 field_id, 3
// 項目名, 5 比較内容.
constexpr int kFieldId = 2;
constexpr int kFieldName = 3;
constexpr int kText = 5;
// Limit on the set name's character count, checked in onOk.
constexpr qsizetype kMaxTitle = 100;

// Method cells may carry padding. A text that is not a number gives 0, which neither boundText nor
// show_naiyo accepts.
int methodCode(const QVariant& v) { return v.toString().trimmed().toInt(); }

// "value から" / "value まで（含まない）": one bound of a date or number row, "" without a known method.
QString boundText(const QVariant& value, const QVariant& method, const QString& inclusive, const QString& exclusive) {
    // Method 1 includes the bound and 2 excludes it. With method 2 and the label から, the result is
    // the value's text followed by から（含まない）.
    switch (methodCode(method)) {
    case 1: return db::valueText(value) + inclusive;
    case 2: return db::valueText(value) + exclusive;
    default: return {};
    }
}

}  // namespace

cond& cond::instance() {
    static cond* window = new cond;  // lives as long as the library, as its one condition set window
    return *window;
}

cond::cond() {
    setObjectName(u"cond"_s);
    setWindowTitle(u"抽出条件の追加"_s);
    auto* layout = new QGridLayout(this);
    // Assigns the six shared pointers into this window's NameCommentFields base; the widgets
    // themselves are children of the window.
    static_cast<NameCommentFields&>(*this) = makeNameCommentFields(this, layout, u"条件名"_s);
    commentEdit->setMaximumHeight(80);
    andNoteLabel = named(new QLabel(u"※それぞれの項目はAND条件となります。"_s, this), u"andNoteLabel"_s);
    fieldGrid = named(new grid::FlexGrid(this), u"fieldGrid"_s);
    conditionsOnlyCheck = named(new QCheckBox(u"確認リスト表示（条件設定された項目のみ一覧表示されます。）"_s, this),
                                u"conditionsOnlyCheck"_s);
    setConditionButton = named(new QPushButton(u"条件の設定"_s, this), u"setConditionButton"_s);

    // Rows 0 and 1 belong to the name and comment, so the rest fill rows 2 to 5 across both
    // columns.
    layout->addWidget(andNoteLabel, 2, 0, 1, 2);
    layout->addWidget(fieldGrid, 3, 0, 1, 2);
    layout->addWidget(conditionsOnlyCheck, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setConditionButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons, 5, 0, 1, 2);
    // Only the grid row grows when the window is resized.
    layout->setRowStretch(3, 1);
    resize(600, 520);

    // A double click on any cell does the same as 条件の設定.
    fieldGrid->dblClick = [this](int, int) { openValueEditor(); };
    connect(setConditionButton, &QPushButton::clicked, this, &cond::openValueEditor);
    connect(okButton, &QPushButton::clicked, this, &cond::onOk);
    // Ticking or unticking refills the grid. A database error is reported here instead of leaving
    // the slot.
    connect(conditionsOnlyCheck, &QCheckBox::clicked, this, [this] {
        try {
            refreshGrid();
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
        }
    });
}

int cond::getfrom_seqno(const QString& f) { return seqno::getfrom_seqno(conn, f); }

void cond::update_seqno(const QString& f) { seqno::update_seqno(conn, f); }

// Resets all per-call state first, because the one window is reused across calls. Node 0 is the
// root and needs no row; any other missing node stops here with a message. A node with a nonzero
// selectNo is an existing set, opened in modify mode with its conditions; otherwise a new set
// number is drawn. The result is also false when a condition of unknown kind refused the fill.
bool cond::set_cond(int i) {
    cond_title.clear();
    f_folder_no = i;
    fillRefused_ = false;
    conditionsOnlyCheck->setChecked(false);
    nameEdit->clear();
    commentEdit->clear();
    // Holds the name box to FOLDER.FOLDER_NAME of the open book, as the folder window does.
    treewindow::limitToColumn(nameEdit, conn, u"FOLDER"_s, u"FOLDER_NAME"_s);
    const std::optional<condrows::Node> node = condrows::findNode(conn, i);
    if (!node && i != 0) {
        forms::msgBox(this, u"このフォルダNOがありません。"_s);
        return false;
    }
    if (node) {
        nameEdit->setText(node->name);
        commentEdit->setPlainText(node->comment);
    }
    if (node && node->selectNo != 0) {
        setWindowTitle(u"抽出条件の修正"_s);
        f_select_no = node->selectNo;
        sql_mode = 2;
        show_all();
    } else {
        // A new set under a folder or the root: its number is drawn now, before anything is confirmed.
        sql_mode = 1;
        setWindowTitle(u"抽出条件の作成"_s);
        f_select_no = condrows::drawSelectNo(conn);
        show_field();
    }
    return !fillRefused_;
}

void cond::delete_cond(int i) { folderrows::deleteCond(conn, i); }

// Builds the text by use type. S is the value plus one of three match labels for methods 1 to 3. D
// and N join a from bound and a to bound, either of which may be empty. B is はい or いいえ. A bad S
// method or a missing B value skips only this row. An unknown type sets fillRefused_ and closes a
// visible window, so callers stop filling.
bool cond::show_naiyo(const condrows::SetRow& rs_method, int i) {
    const condrows::SetRow& r = rs_method;
    QString text;
    if (r.useType == u"S"_s) {
        static const QString labels[] = {u"(部分一致)"_s, u"(先頭一致)"_s, u"(完全一致)"_s};
        const int method = methodCode(r.sMethod);
        if (method < 1 || method > 3) {
            forms::msgBox(this, u"文字の比較方法はありません（部分一致|先頭一致|完全一致）。"_s);
            return false;
        }
        text = db::valueText(r.sVal) + labels[method - 1];
    } else if (r.useType == u"D"_s) {
        text = boundText(r.dFVal, r.dFMethod, u"から"_s, u"から（含まない）"_s) +
               boundText(r.dTVal, r.dTMethod, u"まで"_s, u"まで（含まない）"_s);
    } else if (r.useType == u"N"_s) {
        text = boundText(r.nFVal, r.nFMethod, u"から"_s, u"から（含まない）"_s) +
               boundText(r.nTVal, r.nTMethod, u"まで"_s, u"まで（含まない）"_s);
    } else if (r.useType == u"B"_s) {
        if (!r.bVal.isValid() || r.bVal.isNull()) {
            forms::msgBox(this, u"設定のBOOLEANはない。"_s);
            return false;
        }
        text = r.bVal.toBool() ? u"はい"_s : u"いいえ"_s;
    } else {
        forms::msgBox(this, u"設定のField_IDの属性を知らない。"_s);
        fillRefused_ = true;
        if (isVisible()) reject();
        return false;
    }
    // Any index outside 0..rows, negative included, appends: with 4 rows, i = -1 or i = 5 both
    // give 4.
    const int at = i < 0 || i > fieldGrid->rows() ? fieldGrid->rows() : i;
    // The tabs split the line into the seven columns and leave the name and text cells empty; sno
    // lands in the last column.
    fieldGrid->addItem(QString(u'\t' + r.field.dispSeqno + u'\t' + r.field.fieldId + u"\t\t"_s +
                               r.field.attr + u"\t\t"_s + QString::number(r.sno)),
                       at);
    // Names and texts may hold tabs, so they go in by cell.
    fieldGrid->setTextMatrix(at, kFieldName, r.field.fieldName);
    fieldGrid->setTextMatrix(at, kText, text);
    return true;
}

// Rebuilds the grid from scratch with one row per field from condrows::fields. Only the name and
// text columns stay visible; the hidden ones carry the ids and keys the rest of the class reads.
void cond::show_field() {
    const QList<condrows::Field> fields = condrows::fields(conn);
    fieldGrid->clearSpans();
    fieldGrid->setRows(0);
    fieldGrid->setCols(7);
    fieldGrid->setHeaders(
        {u"col"_s, u"disp_seqno"_s, u"field_id"_s, u"項目名"_s, u"attr"_s, u"比較内容"_s, u"sno"_s});
    // One key per column; column 0 and the text column have none.
    const QString keys[] = {QString(), u"disp_seqno"_s, u"field_id"_s, u"field_name"_s,
                            u"attr"_s, QString(), u"show"_s};
    for (int c = 0; c < 7; ++c) {
        fieldGrid->setColKey(c, keys[c]);
        fieldGrid->setColEditable(c, false);
    }
    for (const condrows::Field& f : fields) {
        fieldGrid->addItem(QString(u'\t' + f.dispSeqno + u'\t' + f.fieldId + u"\t\t"_s + f.attr + u"\t\t"_s));
        fieldGrid->setTextMatrix(fieldGrid->rows() - 1, kFieldName, f.fieldName);
    }
    for (int c : {0, 1, 2, 4, 6}) fieldGrid->setColHidden(c, true);
    fieldGrid->setColWidth(kFieldName, 2400);
    fieldGrid->setColWidth(kText, 4200);
    mergeFieldNames();
}

void cond::show_all() {
    fillRefused_ = false;
    show_field();
    // Each condition goes above its field's row; rows come in descending SNO, so a field's
    // conditions end up in ascending order.
    for (const condrows::SetRow& r : condrows::setRows(conn, f_select_no, condrows::SnoOrder::Descending)) {
        // A condition whose field is not in the list keeps -1 and is appended at the end.
        int at = -1;
        for (int g = 0; g < fieldGrid->rows(); ++g) {
            if (fieldGrid->textMatrix(g, kFieldId) == r.field.fieldId) {
                at = g;
                break;
            }
        }
        show_naiyo(r, at);
        // An unknown kind has already closed the window, so the remaining rows are not shown.
        if (fillRefused_) return;
    }
    // The field row of a field with conditions goes.
    for (int g = 1; g < fieldGrid->rows();) {
        // After the inserts, a field's conditions sit directly above its own row, which has the
        // same field_id and an empty text. That row is removed. g stays put after a removal, so
        // the row that moved up is tested next.
        if (fieldGrid->textMatrix(g, kFieldId) == fieldGrid->textMatrix(g - 1, kFieldId) &&
            fieldGrid->textMatrix(g, kText).isEmpty())
            fieldGrid->removeItem(g);
        else
            ++g;
    }
    mergeFieldNames();
}

// Lists only the stored conditions, in ascending SNO, with no field rows. It keeps the columns set
// by show_field, which set_cond runs before the window can be shown.
void cond::show_check_list() {
    fillRefused_ = false;
    fieldGrid->clearSpans();
    fieldGrid->setRows(0);
    for (const condrows::SetRow& r : condrows::setRows(conn, f_select_no, condrows::SnoOrder::Ascending)) {
        show_naiyo(r, -1);
        if (fillRefused_) return;
    }
    mergeFieldNames();
}

void cond::refreshGrid() {
    if (conditionsOnlyCheck->isChecked())
        show_check_list();
    else
        show_all();
}

// Equal neighbouring names show once, as one cell over their rows.
void cond::mergeFieldNames() {
    // Old spans are dropped first because the rows under them may have changed.
    fieldGrid->clearSpans();
    int start = 0;
    // start marks the first row of the current run of equal names. r goes one past the last row so
    // the final run is closed too. Example: names A A B give a span over rows 0 and 1, and B alone
    // gets none.
    for (int r = 1; r <= fieldGrid->rows(); ++r) {
        if (r < fieldGrid->rows() &&
            fieldGrid->textMatrix(r, kFieldName) == fieldGrid->textMatrix(start, kFieldName))
            continue;
        if (r - start > 1) fieldGrid->setSpan(start, kFieldName, r - start, 1);
        start = r;
    }
}

// Refuses an empty name, or one longer than kMaxTitle characters, and then stores the set. In
// modify mode the node's name and comment change. In create mode a new node is made under
// f_folder_no, and f_folder_no becomes that node. cond_title is set only after the store succeeds,
// so a failed OK leaves it empty for folderClass.
void cond::onOk() {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, u"条件名が必須です。"_s);
        return;
    }
    if (conditionchecks::characterCount(name) > kMaxTitle) {
        forms::msgBox(this, u"条件名が文字列長すぎます"_s);
        nameEdit->setFocus();
        return;
    }
    // An empty comment is stored as a single space.
    if (commentEdit->toPlainText().isEmpty()) commentEdit->setPlainText(u" "_s);
    try {
        if (sql_mode == 2)
            condrows::updateSet(conn, f_folder_no, name, commentEdit->toPlainText());
        else
            f_folder_no =
                condrows::createSet(conn, f_folder_no, name, commentEdit->toPlainText(), f_select_no);
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return;
    }
    cond_title = name;
    accept();
}
