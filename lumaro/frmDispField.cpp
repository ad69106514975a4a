/*
 * Lets the user tick and reorder the address fields. The constructor lays out the grid and its
 * buttons, then fills the grid from FIELD through LoadFieldGrid. The up and down buttons move the
 * selected rows. OK runs UpdateField and then accepts. UpdateField writes each row's tick and
 * place back to FIELD and, when the main window exists, moves and hides the matching columns of
 * its grid.
 */
#include "lumaro/frmDispField.h"

#include "addressbook/basSqlField.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Only LoadFieldGrid reads it, and the constructor runs LoadFieldGrid, so it has to be set before
// the dialog is built; being static, it keeps its value for later dialogs until reset.
bool frmDispField::IsPrintMode = false;

namespace {
// Columns of fieldGrid, in the order of the tab-separated cells addItem receives.
constexpr int kTick = 0, kId = 1, kName = 2, kSeq = 3;
// Field columns of the main grid start here: the field in row k goes to column k + 2.
constexpr int kFirstFieldColumn = 2;  // in the main grid
}  // namespace

frmDispField::frmDispField(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmDispField"_s);
    setWindowTitle(u"表示項目選択"_s);
    fieldGrid = forms::named(new grid::FlexGrid(this), u"fieldGrid"_s);
    fieldGrid->setMultiRowSelection(true);
    fieldGrid->horizontalHeader()->hide();
    // Two columns show, the tick and the name: the name takes the room the hidden ones leave, so no empty
    // column stands beside it.
    fieldGrid->horizontalHeader()->setStretchLastSection(true);
    upButton = forms::named(new QPushButton(u"上へ(&U)"_s, this), u"upButton"_s);
    downButton = forms::named(new QPushButton(u"下へ(&D)"_s, this), u"downButton"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(fieldGrid, 0, 0, 3, 1);
    grid->addWidget(upButton, 0, 1);
    grid->addWidget(downButton, 1, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);
    resize(360, 400);

    connect(upButton, &QPushButton::clicked, this, &frmDispField::moveUp);
    connect(downButton, &QPushButton::clicked, this, &frmDispField::moveDown);
    // UpdateField catches its own errors, so the dialog is accepted even when storing failed.
    connect(okButton, &QPushButton::clicked, this, [this] {
        UpdateField();
        accept();
    });
    LoadFieldGrid();
}

void frmDispField::LoadFieldGrid() {
    if (IsPrintMode) setWindowTitle(u"印刷項目の設定"_s);
    fieldGrid->setRows(0);
    fieldGrid->setCols(4);
    db::Recordset fields;
    basSqlField::OpenFieldsBySeq(*program::AddrConn, fields);
    for (; !fields.eof(); fields.moveNext()) {
        // Each row is an empty tick cell, the id, the name and the display number, split at the
        // tabs.
        fieldGrid->addItem(u"\t"_s + fields.text(u"FIELD_ID"_s) + u'\t' + fields.text(u"FIELD_NAME"_s) + u'\t' +
                    fields.text(u"DISP_SEQNO"_s));
        const int row = fieldGrid->rows() - 1;
        fieldGrid->setCellCheckable(row, kTick, true);
        fieldGrid->setChecked(row, kTick, !fields.value(u"HIDDEN"_s).toBool());
    }
    fieldGrid->setColHidden(kId, true);
    fieldGrid->setColHidden(kSeq, true);
    fieldGrid->setCheckColumn(kTick, true);  // every row's tick: the column is as wide as a tick box
    fieldGrid->setColWidth(kTick, fieldGrid->fittingColWidth(kTick));
    fieldGrid->setColEditable(kName, false);
    fieldGrid->setColEditable(kTick, false);
}

void frmDispField::moveUp() {
    for (int row : fieldGrid->selectedRows()) {
        // When a selected row is at the top, the loop stops there, leaving it and any selected
        // rows after it unmoved.
        if (row == 0) return;
        fieldGrid->moveRow(row, row - 1);
        fieldGrid->selectionModel()->select(fieldGrid->model()->index(row - 1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void frmDispField::moveDown() {
    const QList<int> rows = fieldGrid->selectedRows();
    // Walked backwards so that, when selectedRows lists rows in ascending order, the bottom-most
    // one moves first and a moved row never swaps with a selected row below it that has yet to
    // move; a selected last row stops the walk.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it == fieldGrid->rows() - 1) return;
        fieldGrid->moveRow(*it, *it + 1);
        fieldGrid->selectionModel()->select(fieldGrid->model()->index(*it + 1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void frmDispField::UpdateField() {
    grid::FlexGrid* list = program::MainWindow ? program::MainWindow->lvListView : nullptr;
    try {
        // The grid's order becomes the display order: row k is stored with number k + 1, so the
        // third row gets 3 and lands in main-grid column 4.
        for (int k = 0; k < fieldGrid->rows(); ++k) {
            const bool hidden = !fieldGrid->isChecked(k, kTick);
            const QString id = fieldGrid->textMatrix(k, kId);
            basSqlField::UpdateFieldOrder(*program::AddrConn, id, hidden, k + 1);
            if (!list) continue;
            const int col = list->colIndex(id);
            // A field the main grid has no column for is stored but not placed.
            if (col < 0) continue;
            list->setColPosition(col, k + kFirstFieldColumn);
            list->setColHidden(k + kFirstFieldColumn, hidden);
        }
    } catch (const std::exception& e) {
        forms::msgBox(this, QString::fromUtf8(e.what()));
    }
}
