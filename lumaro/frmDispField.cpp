#include "frmDispField.h"

#include "ButtonRow.h"
#include "Connection.h"
#include "Error.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "Module1.h"
#include "basSqlField.h"
#include "frmMain.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

bool frmDispField::IsPrintMode = false;

namespace {
constexpr int kTick = 0, kId = 1, kName = 2, kSeq = 3;
constexpr int kFirstFieldColumn = 2;  // in the main grid
}  // namespace

frmDispField::frmDispField(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmDispField"_s);
    setWindowTitle(u"表示項目選択"_s);
    fg = new grid::FlexGrid(this);
    fg->setObjectName(u"fg"_s);
    fg->setMultiRowSelection(true);
    fg->horizontalHeader()->hide();
    CommandUp = new QPushButton(u"上へ(&U)"_s, this);
    CommandUp->setObjectName(u"CommandUp"_s);
    CommandDown = new QPushButton(u"下へ(&D)"_s, this);
    CommandDown->setObjectName(u"CommandDown"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(fg, 0, 0, 3, 1);
    grid->addWidget(CommandUp, 0, 1);
    grid->addWidget(CommandDown, 1, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);
    resize(360, 400);

    connect(CommandUp, &QPushButton::clicked, this, &frmDispField::moveUp);
    connect(CommandDown, &QPushButton::clicked, this, &frmDispField::moveDown);
    connect(CommandOk, &QPushButton::clicked, this, [this] {
        UpdateField();
        accept();
    });
    LoadFieldGrid();
}

void frmDispField::LoadFieldGrid() {
    if (IsPrintMode) setWindowTitle(u"印刷項目の設定"_s);
    fg->setRows(0);
    fg->setCols(4);
    db::Recordset fields;
    basSqlField::OpenFieldsBySeq(*Module1::AddrConn, fields);
    for (; !fields.eof(); fields.moveNext()) {
        fg->addItem(u"\t"_s + fields.text(u"FIELD_ID"_s) + u'\t' + fields.text(u"FIELD_NAME"_s) + u'\t' +
                    fields.text(u"DISP_SEQNO"_s));
        const int row = fg->rows() - 1;
        fg->setCellCheckable(row, kTick, true);
        fg->setChecked(row, kTick, !fields.value(u"HIDDEN"_s).toBool());
    }
    fg->setColHidden(kId, true);
    fg->setColHidden(kSeq, true);
    fg->setColEditable(kName, false);
    fg->setColEditable(kTick, false);
}

void frmDispField::moveUp() {
    for (int row : fg->selectedRows()) {
        if (row == 0) return;
        fg->moveRow(row, row - 1);
        fg->selectionModel()->select(fg->model()->index(row - 1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void frmDispField::moveDown() {
    const QList<int> rows = fg->selectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it == fg->rows() - 1) return;
        fg->moveRow(*it, *it + 1);
        fg->selectionModel()->select(fg->model()->index(*it + 1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void frmDispField::UpdateField() {
    grid::FlexGrid* list = Module1::MainWindow ? Module1::MainWindow->lvListView : nullptr;
    try {
        for (int k = 0; k < fg->rows(); ++k) {
            const bool hidden = !fg->isChecked(k, kTick);
            const QString id = fg->textMatrix(k, kId);
            basSqlField::UpdateFieldOrder(*Module1::AddrConn, id, hidden, k + 1);
            if (!list) continue;
            const int col = list->colIndex(id);
            if (col < 0) continue;
            list->setColPosition(col, k + kFirstFieldColumn);
            list->setColHidden(k + kFirstFieldColumn, hidden);
        }
    } catch (const std::exception& e) {
        forms::msgBox(this, QString::fromUtf8(e.what()));
    }
}
