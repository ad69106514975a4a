/*
 * Edits one address as a grid with a row per field: a visible name and value, plus hidden columns
 * carrying the field's ATTR, IME setting, FIELD_SIZE and id. Add or Update sets the address number
 * (0 for a new one), fills the grid with InitEntryGrid and runs the dialog modally. The grid's
 * edit hooks set the input method, check text lengths and open the memo window for ATTR M rows. OK
 * runs save, which collects every row and adds or updates the address, recording its number in
 * SavedAddressNo before closing.
 */
#include "lumaro/frmEntryRecord.h"

#include "addressbook/AddressStore.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlField.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmEntrySupport.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Columns of entryGrid, in the order of the tab-separated cells InitEntryGrid adds; the columns
// from kAttr on are hidden.
constexpr int kName = 0, kValue = 1, kAttr = 2, kIme = 3, kSize = 4, kId = 5;
// A text column made without a size holds 255 characters.
constexpr qsizetype kDefaultTextSize = 255;
}  // namespace

frmEntryRecord::frmEntryRecord(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmEntryRecord"_s);
    entryGrid = forms::named(new grid::FlexGrid(this), u"entryGrid"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    okButton->setDefault(false);  // Enter belongs to the grid's editor
    continueButton = forms::named(new QPushButton(u"継続入力(&A)"_s, this), u"continueButton"_s);
    continueButton->setEnabled(false);
    buttons.row->insertWidget(1, continueButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entryGrid);
    layout->addLayout(buttons.row);
    resize(520, 480);
    connect(okButton, &QPushButton::clicked, this, &frmEntryRecord::save);

    entryGrid->beforeEdit = [this](int row, int, bool*) {
        const QString ime = textAt(row, kIme);
        // Only an IME value of 0 or 1 changes the input method, 1 opening it; any other value
        // leaves it as it was.
        if (ime == u"0"_s || ime == u"1"_s) basCommon::SetImeOpen(entryGrid, ime == u"1"_s ? 1 : 0);
    };
    entryGrid->startEdit = [this](int, int) {
        if (QWidget* editor = entryGrid->editWindow()) editor->setStyleSheet(u"background-color: rgb(230, 255, 230);"_s);
    };
    entryGrid->validateEdit = [this](int row, int, const QString& text, bool* cancel) {
        if (textAt(row, kAttr) != u"T"_s) return;
        const QString size = textAt(row, kSize);
        // An empty FIELD_SIZE means the 255 default; a size of 20 refuses a text of 21 characters.
        const qsizetype limit = size.isEmpty() ? kDefaultTextSize : size.toInt();
        if (text.size() > limit) {
            forms::msgBox(this, u"入力文字数がオーバーしています"_s);
            *cancel = true;
        }
    };
    entryGrid->keyDownEdit = [this](int row, int col, int key, bool* drop) {
        // Only Enter in a row whose ATTR is M opens the memo window; other keys and rows edit as
        // usual.
        if (textAt(row, kAttr) != u"M"_s || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
        *drop = true;
        QString memo = entryGrid->editText();
        // The memo window takes the focus, which closes the in-cell editor: end the edit before it opens
        // and store the memo into the cell itself.
        entryGrid->finishEdit();
        frmEntrySupport support(this);
        if (!support.OpenMemo(&memo)) return;
        entryGrid->setTextMatrix(row, col, memo);
        entryGrid->resizeColumnToContents(kValue);
    };
    // Any change to a cell refits the value column, so a longer value widens it.
    entryGrid->cellChanged = [this](int, int) { fitValueColumn(); };
}

QString frmEntryRecord::textAt(int row, int col) const { return entryGrid->textMatrix(row, col); }

void frmEntryRecord::Add() {
    // 0 marks a new address for InitEntryGrid and save.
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
    db::Connection& book = *program::AddrConn;
    db::Recordset address;
    // With number 0 the rows below never read this recordset.
    basSqlAddress::OpenAddress(book, address, EntryAddressNo);
    entryGrid->setRows(0);
    entryGrid->setCols(6);
    entryGrid->setHeaders({u"タイトル"_s, u"内容"_s, QString(), QString(), QString(), QString()});
    entryGrid->setColWidth(kName, 2500);
    for (int col = kAttr; col <= kId; ++col) entryGrid->setColHidden(col, true);
    entryGrid->setColEditable(kName, false);
    db::Recordset fields;
    basSqlField::OpenFieldsBySeq(book, fields);
    for (; !fields.eof(); fields.moveNext()) {
        const QString id = fields.text(u"FIELD_ID"_s);
        const QString attr = fields.text(u"ATTR"_s);
        entryGrid->addItem(fields.text(u"FIELD_NAME"_s) + u"\t\t"_s + attr + u'\t' + fields.text(u"IME"_s) + u'\t' +
                    fields.text(u"FIELD_SIZE"_s) + u'\t' + id);
        const int row = entryGrid->rows() - 1;
        // A yes/no field shows a tick box in the value cell, unticked until the address says
        // otherwise.
        if (attr == u"B"_s) {
            entryGrid->setCellCheckable(row, kValue, true);
            entryGrid->setChecked(row, kValue, false);
        }
        // New addresses, and numbers with no stored row, leave every value empty or unticked.
        if (EntryAddressNo <= 0 || address.eof()) continue;
        if (attr == u"B"_s) entryGrid->setChecked(row, kValue, address.value(id).toBool());
        else entryGrid->setTextMatrix(row, kValue, basCommon::GetFieldText(address, id));
    }
    fitValueColumn();
}

// The values: as wide as the longest one, and at least the rest of the grid (empty values of a new
// address would leave a sliver to click on).
void frmEntryRecord::fitValueColumn() {
    // Example: a viewport 500 wide with names 150 wide leaves 350; a widest value of 200 is
    // stretched to 350, while one of 600 stays 600 and scrolls.
    entryGrid->resizeColumnToContents(kValue);
    const int rest = entryGrid->viewport()->width() - entryGrid->columnWidth(kName);
    if (entryGrid->columnWidth(kValue) < rest) entryGrid->setColumnWidth(kValue, rest);
}

void frmEntryRecord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitValueColumn();  // the grid has its size only now
    // Typing goes straight into the first value.
    entryGrid->setFocus(Qt::OtherFocusReason);
    entryGrid->setCurrentCell(0, kValue);
    // A value wider than the grid would leave the view at its end: the names stay in sight.
    entryGrid->horizontalScrollBar()->setValue(0);
}

void frmEntryRecord::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the value column filling the grid as the dialog's size changes.
    fitValueColumn();
}

void frmEntryRecord::save() {
    // When the open edit cannot be ended, nothing is stored and the dialog stays open.
    if (!entryGrid->finishEdit()) return;
    QList<addressstore::FieldValue> values;
    // Both the text and the tick of each row are passed, with its id and ATTR beside them.
    for (int row = 0; row < entryGrid->rows(); ++row)
        values << addressstore::FieldValue{textAt(row, kId), textAt(row, kAttr), textAt(row, kValue),
                                           entryGrid->isChecked(row, kValue)};
    int number = EntryAddressNo;
    try {
        if (number == 0) {
            // A new address asks NextSeqNo for its number only when OK is pressed; a cancelled add
            // never asks.
            number = basCommon::NextSeqNo(*program::AddrConn, u"ADDRESS"_s);
            addressstore::add(*program::AddrConn, number, values);
        } else {
            addressstore::update(*program::AddrConn, number, values);
        }
    } catch (const db::Error& e) {
        // The transaction wrote nothing; the input stays for correction, or for another try once the
        // book can be written.
        const bool cannotWrite = e.cause() != db::Error::Cause::Other;
        forms::msgBox(this, u"入力に誤りがあります"_s + (cannotWrite ? u"\n"_s + e.message() : QString()));
        return;
    } catch (const std::exception&) {
        // Any other failure shows the fixed message alone and keeps the dialog open.
        forms::msgBox(this, u"入力に誤りがあります"_s);
        return;
    }
    // Set only after the store succeeded, just before the dialog closes.
    SavedAddressNo = number;
    accept();
}
