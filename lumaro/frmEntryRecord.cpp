#include "frmEntryRecord.h"

#include "AddressStore.h"
#include "ButtonRow.h"
#include "Connection.h"
#include "Dialogs.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "Module1.h"
#include "basCommon.h"
#include "basSqlAddress.h"
#include "basSqlField.h"
#include "frmEntrySupport.h"
#include "frmMain.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kName = 0, kValue = 1, kAttr = 2, kIme = 3, kSize = 4, kId = 5;
// A text column made without a size holds 255 characters.
constexpr qsizetype kDefaultTextSize = 255;
}  // namespace

frmEntryRecord::frmEntryRecord(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmEntryRecord"_s);
    fg = new grid::FlexGrid(this);
    fg->setObjectName(u"fg"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;
    CommandOk->setDefault(false);  // Enter belongs to the grid's editor
    CommandCont = new QPushButton(u"継続入力(&A)"_s, this);
    CommandCont->setObjectName(u"CommandCont"_s);
    CommandCont->setEnabled(false);
    buttons.row->insertWidget(1, CommandCont);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fg);
    layout->addLayout(buttons.row);
    resize(520, 480);
    connect(CommandOk, &QPushButton::clicked, this, &frmEntryRecord::save);

    fg->beforeEdit = [this](int row, int, bool*) {
        const QString ime = textAt(row, kIme);
        if (ime == u"0"_s || ime == u"1"_s) basCommon::SetImeOpen(fg, ime == u"1"_s ? 1 : 0);
    };
    fg->startEdit = [this](int, int) {
        if (QWidget* editor = fg->editWindow()) editor->setStyleSheet(u"background-color: rgb(230, 255, 230);"_s);
    };
    fg->validateEdit = [this](int row, int, const QString& text, bool* cancel) {
        if (textAt(row, kAttr) != u"T"_s) return;
        const QString size = textAt(row, kSize);
        const qsizetype limit = size.isEmpty() ? kDefaultTextSize : size.toInt();
        if (text.size() > limit) {
            forms::msgBox(this, u"入力文字数がオーバーしています"_s);
            *cancel = true;
        }
    };
    fg->keyDownEdit = [this](int row, int col, int key, bool* drop) {
        if (textAt(row, kAttr) != u"M"_s || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
        *drop = true;
        QString memo = fg->editText();
        // The memo window takes the focus, which closes the in-cell editor: end the edit before it opens
        // and store the memo into the cell itself.
        fg->finishEdit();
        frmEntrySupport support(this);
        if (!support.OpenMemo(&memo)) return;
        fg->setTextMatrix(row, col, memo);
        fg->resizeColumnToContents(kValue);
    };
    fg->cellChanged = [this](int, int) { fg->resizeColumnToContents(kValue); };
}

QString frmEntryRecord::textAt(int row, int col) const { return fg->textMatrix(row, col); }

void frmEntryRecord::Add() {
    EntryAddressNo = 0;
    setWindowTitle(u"アドレスの追加"_s);
    InitEntryGrid();
    forms::execModal(this);
}

void frmEntryRecord::Update(int addressNo) {
    EntryAddressNo = addressNo;
    setWindowTitle(u"アドレスの修正"_s);
    InitEntryGrid();
    forms::execModal(this);
}

void frmEntryRecord::InitEntryGrid() {
    db::Connection& book = *Module1::AddrConn;
    db::Recordset address;
    basSqlAddress::OpenAddress(book, address, EntryAddressNo);
    fg->setRows(0);
    fg->setCols(6);
    fg->setHeaders({u"タイトル"_s, u"内容"_s, QString(), QString(), QString(), QString()});
    fg->setColWidth(kName, 2500);
    for (int col = kAttr; col <= kId; ++col) fg->setColHidden(col, true);
    fg->setColEditable(kName, false);
    db::Recordset fields;
    basSqlField::OpenFieldsBySeq(book, fields);
    for (; !fields.eof(); fields.moveNext()) {
        const QString id = fields.text(u"FIELD_ID"_s);
        const QString attr = fields.text(u"ATTR"_s);
        fg->addItem(fields.text(u"FIELD_NAME"_s) + u"\t\t"_s + attr + u'\t' + fields.text(u"IME"_s) + u'\t' +
                    fields.text(u"FIELD_SIZE"_s) + u'\t' + id);
        const int row = fg->rows() - 1;
        if (attr == u"B"_s) {
            fg->setCellCheckable(row, kValue, true);
            fg->setChecked(row, kValue, false);
        }
        if (EntryAddressNo <= 0 || address.eof()) continue;
        if (attr == u"B"_s) fg->setChecked(row, kValue, address.value(id).toBool());
        else fg->setTextMatrix(row, kValue, basCommon::GetFieldText(address, id));
    }
    fg->resizeColumnToContents(kValue);
}

void frmEntryRecord::save() {
    QList<addressstore::FieldValue> values;
    for (int row = 0; row < fg->rows(); ++row)
        values << addressstore::FieldValue{textAt(row, kId), textAt(row, kAttr), textAt(row, kValue),
                                           fg->isChecked(row, kValue)};
    try {
        if (EntryAddressNo == 0) {
            const int number = basCommon::NextSeqNo(Module1::MainWindow->db.ConnectionString, u"ADDRESS"_s);
            addressstore::add(*Module1::AddrConn, number, values);
        } else {
            addressstore::update(*Module1::AddrConn, EntryAddressNo, values);
        }
    } catch (const std::exception&) {
        // The transaction wrote nothing; the input stays for correction.
        forms::msgBox(this, u"入力に誤りがあります"_s);
        return;
    }
    accept();
}
