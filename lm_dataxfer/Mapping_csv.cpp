/*
 * Mapping dialog built around two FlexGrids, the book's field list and the mapping grid, both
 * drawn from session_.mapping. Each command button passes the selected row numbers to an xfer
 * function that edits session_.mapping. showMapping then redraws both grids from that data and the
 * command puts the selection back. Edits the user makes to the key or method cells flow back
 * through onGridCellChanged; showing_ keeps the redraw itself from being taken as such an edit.
 * Abort, Escape and dropping the screen after Back all go through mayLeave, which compares the
 * grid with the profile's stored mapping before anything is discarded.
 */
#include "lm_dataxfer/Mapping_csv.h"

#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/MappingOps.h"
#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/EnterKeys.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/grid/FlexGrid.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using forms::named;
using namespace Qt::StringLiterals;

namespace {

// The order matches the headers set in setUpGrid, and the width table there is indexed
// kPreview..kMethod (0..3); kGridColumns is the column count.
enum GridColumn { kPreview, kNames, kKey, kMethod, kIds, kGridColumns };
// The order matches the cells showMapping writes for each FieldRow (name, id, size, attr, inUse);
// only kFieldName stays visible.
enum FieldColumn { kFieldName, kFieldId, kFieldSize, kFieldAttr, kFieldInUse, kFieldColumns };

// Gives each button a caption plus an object name through forms::named.
QPushButton* button(const QString& caption, const QString& name) { return named(new QPushButton(caption), name); }

}  // namespace

Mapping_csv::Mapping_csv(xfer::TransferSession& session)
    : session_(session),
      fieldList_(named(new grid::FlexGrid, u"fieldList"_s)),
      mappingGrid_(named(new grid::FlexGrid, u"mappingGrid"_s)),
      mapButton_(button(u"ﾏｯﾌﾟ(&M)>>"_s, u"mapButton"_s)),
      addFieldButton_(button(u"追加(&A)>>"_s, u"addFieldButton"_s)),
      outputButton_(button(u"出力(&O)>>"_s, u"outputButton"_s)),
      resetButton_(button(u"<<戻す(&R)"_s, u"resetButton"_s)),
      upButton_(button(u"上へ(&U)"_s, u"upButton"_s)),
      downButton_(button(u"下へ(&D)"_s, u"downButton"_s)),
      nextRecordButton_(button(u">>"_s, u"nextRecordButton"_s)),
      previousRecordButton_(button(u"<<"_s, u"previousRecordButton"_s)),
      fileSetupButton_(button(u"ﾌｧｲﾙの指定(&F)..."_s, u"fileSetupButton"_s)),
      backButton_(button(u"<<戻る(&P)"_s, u"backButton"_s)),
      runButton_(button(u"実行(&G)"_s, u"runButton"_s)),
      abortButton_(button(u"中止(&B)"_s, u"abortButton"_s)),
      showHeaderCheck_(named(new QCheckBox(u"ヘッダーを出力する"_s), u"showHeaderCheck"_s)) {
    setObjectName(u"Mapping_csv"_s);
    setWindowTitle(u"マッピングの指定"_s);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {mapButton_, addFieldButton_, outputButton_, resetButton_, upButton_, downButton_}) middle->addWidget(b);
    middle->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(fieldList_, 2);
    lists->addLayout(middle);
    lists->addWidget(mappingGrid_, 5);
    auto* records = new QHBoxLayout;
    records->addWidget(previousRecordButton_);
    records->addWidget(nextRecordButton_);
    records->addWidget(fileSetupButton_);
    records->addWidget(showHeaderCheck_);
    records->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    for (QPushButton* b : {backButton_, runButton_, abortButton_}) foot->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(records);
    layout->addLayout(foot);
    resize(760, 460);
    // No default button: Enter in the grid ends an edit there, and only 実行 itself starts a run.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    forms::keepEnterInLists(this);

    connect(mapButton_, &QPushButton::clicked, this, &Mapping_csv::onMap);
    connect(addFieldButton_, &QPushButton::clicked, this, &Mapping_csv::onAddField);
    connect(outputButton_, &QPushButton::clicked, this, &Mapping_csv::onOutput);
    connect(resetButton_, &QPushButton::clicked, this, &Mapping_csv::onReset);
    connect(upButton_, &QPushButton::clicked, this, &Mapping_csv::onUp);
    connect(downButton_, &QPushButton::clicked, this, &Mapping_csv::onDown);
    connect(nextRecordButton_, &QPushButton::clicked, this, [this] { onMoveRecord(true); });
    connect(previousRecordButton_, &QPushButton::clicked, this, [this] { onMoveRecord(false); });
    connect(fileSetupButton_, &QPushButton::clicked, this, &Mapping_csv::onFileSetup);
    connect(backButton_, &QPushButton::clicked, this, &Mapping_csv::onBack);
    // Only the run is wrapped in forms::runReported; the other buttons call their handlers
    // directly.
    connect(runButton_, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onRun(); }); });
    connect(abortButton_, &QPushButton::clicked, this, &Mapping_csv::onAbort);

    // These start disabled; showMapping, applyClickRule and applyCurrentCellRule enable them once
    // the grid has rows. File setup, output, back and abort stay enabled.
    for (QPushButton* b : {mapButton_, addFieldButton_, resetButton_, upButton_, downButton_, nextRecordButton_,
                           previousRecordButton_, runButton_})
        b->setEnabled(false);
    // The field list is read in the constructor, so the session's AddrConnString must already be
    // set when the screen is created.
    loadFields();
    setUpGrid();
}

void Mapping_csv::message(const QString& text) { forms::msgBox(this, text, forms::Buttons::Ok, forms::Icon::Information); }

// The book's fields, read once per load of the screen. A book that cannot be read lists none.
void Mapping_csv::loadFields() {
    xfer::TransferSession& s = session_;
    fieldList_->setCols(kFieldColumns);
    fieldList_->setHeaders({u"項目名"_s, u"フィールドID"_s, u"サイズ"_s, u"タイプ"_s, u"使用中"_s});
    // Every column from kFieldId to the end is hidden; the id, size, attribute and in-use values
    // stay in the grid for the commands to read.
    for (int c = kFieldId; c < kFieldColumns; ++c) fieldList_->setColHidden(c, true);
    fieldList_->setMultiRowSelection(true);
    fieldList_->setColEditable(kFieldName, false);
    fieldList_->setColWidth(kFieldName, 2000);
    // Cleared before the read, so a book that throws leaves the field list empty rather than
    // holding the previous book's fields.
    s.mapping.VS_Fields.clear();
    try {
        xfer::reopen_db_connection(s, s.AddrConnString);
        // Refused ids come back from loadFieldList and are reported in one message; their fields
        // are simply absent from the list.
        const QString refused = xfer::refusedFieldsMessage(xfer::loadFieldList(s.AddrConn, s.mapping));
        if (!refused.isEmpty()) message(refused);
    } catch (const db::Error&) {
    }
    // Records which book the list came from, or empty when the connection is closed; setMode
    // compares against this to decide whether to reread.
    fieldsBook_ = s.AddrConn.isOpen() ? s.AddrConn.dataSource() : QString();
}

void Mapping_csv::setUpGrid() {
    mappingGrid_->setCols(kGridColumns);
    mappingGrid_->setRows(0);
    mappingGrid_->setHeaders({u"レコード参照"_s, u"マッピング"_s, u"キー設定"_s, u"設定方法"_s, u"フィールドID"_s});
    mappingGrid_->setColHidden(kIds, true);
    mappingGrid_->setColComboList(kMethod, u"#1;空白でｾｯﾄ|#2;上書き"_s);
    mappingGrid_->setMultiRowSelection(true);
    const int widths[] = {1500, 1500, 1000, 1000};
    // widths[c] is indexed by column number, which works because kPreview through kMethod are 0
    // through 3.
    for (int c = kPreview; c <= kMethod; ++c) mappingGrid_->setColWidthShowingCaption(c, widths[c]);
    mappingGrid_->beforeEdit = [](int, int col, bool* cancel) {
        // Only the key flag and the set method are edited by hand.
        if (col != kKey && col != kMethod) *cancel = true;
    };
    // A resize of any column by the user sets the key and method columns back to their fixed
    // widths.
    mappingGrid_->afterUserResize = [this](int) { fixKeyAndMethodWidths(); };
    mappingGrid_->cellChanged = [this](int row, int col) { onGridCellChanged(row, col); };
    mappingGrid_->click = [this](int, int) { applyClickRule(); };
    mappingGrid_->selChange = [this] { applyCurrentCellRule(); };
    // The grid would move the dragged row alone: the rows move here instead, the selected ones together.
    mappingGrid_->beforeMoveRow = [this](int row, int position, bool* cancel) {
        *cancel = true;
        // position is shifted past the target for a downward drag so that gap names the row the
        // moved rows land before. For example, dragging row 2 to position 5 gives gap 6, while
        // dragging row 5 to position 2 gives gap 2.
        onDropRows(row, position > row ? position + 1 : position);
    };
}

void Mapping_csv::setMode(xfer::TransferMode mode) {
    const db::Connection& book = session_.AddrConn;
    // The list is reread only when the book is open and differs from the one it was read from; the
    // grid is then emptied, since its ids belonged to the other book.
    if (book.isOpen() && book.dataSource() != fieldsBook_) {
        loadFields();
        session_.mapping.rows.clear();
        showMapping();
    }
    // Every mode other than merge and import is laid out as export.
    const bool exp = mode != xfer::MergeMode && mode != xfer::ImportMode;
    mappingGrid_->setHeaderText(kNames, exp ? u"出力項目"_s : u"マッピング"_s);
    mappingGrid_->setColHidden(kPreview, exp);
    mappingGrid_->setColHidden(kKey, exp);
    // The set-method column appears only for merge.
    mappingGrid_->setColHidden(kMethod, mode != xfer::MergeMode);
    mappingGrid_->setRowDragging(exp);
    for (QWidget* w : std::initializer_list<QWidget*>{mapButton_, nextRecordButton_, previousRecordButton_, fileSetupButton_})
        w->setVisible(!exp);
    for (QWidget* w : std::initializer_list<QWidget*>{outputButton_, addFieldButton_, upButton_, downButton_, showHeaderCheck_})
        w->setVisible(exp);
}

void Mapping_csv::showMapping() {
    const xfer::MappingData& m = session_.mapping;
    const bool exp = session_.IsExport;
    // Set for the whole redraw so that onGridCellChanged ignores the cell writes below.
    showing_ = true;
    fieldList_->setRows(int(m.VS_Fields.size()));
    for (int r = 0; r < int(m.VS_Fields.size()); ++r) {
        const xfer::FieldRow& f = m.VS_Fields[size_t(r)];
        const QString cells[] = {f.name, f.id, f.size, f.attr, f.inUse};
        for (int c = 0; c < kFieldColumns; ++c) fieldList_->setTextMatrix(r, c, cells[c]);
    }
    mappingGrid_->setRows(int(m.rows.size()));
    for (int r = 0; r < int(m.rows.size()); ++r) {
        const xfer::MappingRow& row = m.rows[size_t(r)];
        mappingGrid_->setTextMatrix(r, kPreview, row.preview);
        mappingGrid_->setTextMatrix(r, kNames, row.names);
        mappingGrid_->setTextMatrix(r, kMethod, row.method);
        mappingGrid_->setTextMatrix(r, kIds, row.ids);
        // The key cell is a checkbox only in merge and import; export shows the key text as it is
        // stored.
        mappingGrid_->setCellCheckable(r, kKey, !exp);
        if (exp) mappingGrid_->setTextMatrix(r, kKey, row.key);
        else mappingGrid_->setChecked(r, kKey, row.key == u"-1");
    }
    showing_ = false;
    // From the grid and the source as they are now, never from what an earlier run left.
    runButton_->setEnabled(hasRows());
    nextRecordButton_->setEnabled(hasRows() && m.nextRecEnabled);
    previousRecordButton_->setEnabled(hasRows() && m.previousRecEnabled);
}

void Mapping_csv::showStoredMapping() {
    xfer::TransferSession& s = session_;
    QString refused;
    // The stored mapping is read only into an empty grid, so a grid already built in this session
    // is never overwritten.
    if (!hasRows()) {
        try {
            xfer::reopen_db_connection(s, s.AddrConnString);
            const std::vector<xfer::StoredMapping> stored = xfer::readStoredMapping(s.AddrConn, s.CurrentProfileNo);
            // Export rows and source rows are loaded by different functions; the ids either one
            // drops become a single message.
            refused = xfer::refusedMappingMessage(s.IsExport ? xfer::loadExportMapping(s.mapping, stored)
                                                             : xfer::loadSourceMapping(s.mapping, stored));
        } catch (const db::Error&) {  // a book whose mapping cannot be read: the grid stays empty
        }
    }
    showMapping();
    // The message comes after showMapping so the grid is already filled behind it.
    if (!refused.isEmpty()) message(refused);
}

void Mapping_csv::onGridCellChanged(int row, int col) {
    xfer::MappingData& m = session_.mapping;
    // Cell changes made during a redraw, or on a row the mapping lacks, are ignored.
    if (showing_ || row < 0 || size_t(row) >= m.rows.size()) return;
    if (col == kKey && !session_.IsExport)
        m.rows[size_t(row)].key = mappingGrid_->isChecked(row, kKey) ? u"-1"_s : u"0"_s;
    // The method cell's text is copied as the combo left it.
    if (col == kMethod) m.rows[size_t(row)].method = mappingGrid_->textMatrix(row, kMethod);
}

bool Mapping_csv::hasRows() const { return !session_.mapping.rows.empty(); }

void Mapping_csv::fixKeyAndMethodWidths() {
    // Fixed widths, applied again after any user resize and on each activation.
    mappingGrid_->setColWidthShowingCaption(kKey, 750);
    mappingGrid_->setColWidthShowingCaption(kMethod, 1185);
}

void Mapping_csv::applyActivationRule() {
    // Each activation puts the focus on the mapping grid.
    mappingGrid_->setFocus();
    fixKeyAndMethodWidths();
}

void Mapping_csv::applyClickRule() {
    const int rows = int(session_.mapping.rows.size());
    if (session_.IsExport) {
        // Export: adding fields and resetting need at least one row, and moving up or down needs
        // two.
        for (QPushButton* b : {addFieldButton_, resetButton_}) b->setEnabled(rows >= 1);
        upButton_->setEnabled(rows >= 2);
        downButton_->setEnabled(rows >= 2);
    } else {
        // Merge and import: mapping and resetting need at least one row.
        mapButton_->setEnabled(rows >= 1);
        resetButton_->setEnabled(rows >= 1);
    }
}

void Mapping_csv::applyCurrentCellRule() {
    // Runs on each selection change and follows whether the grid has rows at all.
    for (QWidget* w : std::initializer_list<QWidget*>{mapButton_, showHeaderCheck_, addFieldButton_}) w->setEnabled(hasRows());
}

// After the source window: the rows it made, the record buttons as it left them.
void Mapping_csv::applySourceState() {
    // Redraws from the mapping the source window left, then re-applies the button rule for the
    // current row count.
    showMapping();
    applyClickRule();
}

void Mapping_csv::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Reacts only when the dialog becomes the active window, not when it loses activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) applyActivationRule();
}

void Mapping_csv::showEvent(QShowEvent* event) {
    // Cleared on every show, so mayDropHidden asks only while the screen is hidden after Back.
    leftByBack_ = false;
    QDialog::showEvent(event);
    showMapping();
    applyActivationRule();
}

void Mapping_csv::selectRows(grid::FlexGrid* grid, const QList<int>& rows) {
    // The old selection is always cleared; an empty list leaves nothing selected.
    grid->clearSelection();
    if (rows.isEmpty()) return;
    // Selecting the first row's cell makes it current, and each listed row is then added as a
    // whole row.
    grid->selectRange(rows.first(), 0, rows.first(), 0);
    for (int r : rows)
        grid->selectionModel()->select(grid->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// One selected row: the current row moves on by one, so the next command takes the next row.
void Mapping_csv::stepDown(grid::FlexGrid* grid) {
    const QList<int> selected = grid->selectedRows();
    // Moves only a single selection that is not on the last row. For example, row 3 of 10 selected
    // becomes row 4.
    if (selected.size() == 1 && selected.first() < grid->rows() - 1) grid->selectRow(selected.first() + 1);
}

void Mapping_csv::onMap() {
    xfer::MappingData& m = session_.mapping;
    const QStringList used = xfer::mapFields(m, fieldList_->selectedRows(), mappingGrid_->selectedRows());
    // mapFields returns the names that were already in use; each one gets its own message.
    for (const QString& name : used) message(u"項目「%1」は既に使用されています。"_s.arg(name));
    // The selections are read before showMapping redraws the grids and put back afterwards.
    const QList<int> gridRows = mappingGrid_->selectedRows(), fieldRows = fieldList_->selectedRows();
    showMapping();
    selectRows(mappingGrid_, gridRows);
    selectRows(fieldList_, fieldRows);
    // Both lists step on, so the next ﾏｯﾌﾟ pairs the next field with the next row.
    stepDown(mappingGrid_);
    stepDown(fieldList_);
    resetButton_->setEnabled(true);
}

void Mapping_csv::onAddField() {
    const QList<int> gridRows = mappingGrid_->selectedRows();
    xfer::addFields(session_.mapping, fieldList_->selectedRows(), gridRows);
    showMapping();
    selectRows(mappingGrid_, gridRows);
}

void Mapping_csv::onOutput() {
    xfer::MappingData& m = session_.mapping;
    const QList<int> fieldRows = fieldList_->selectedRows();
    // outputFields returns the row to make current; a negative value means none is selected.
    const int current = xfer::outputFields(m, fieldRows, mappingGrid_->row());
    showMapping();
    if (current >= 0) mappingGrid_->selectRow(current);
    for (QWidget* w : std::initializer_list<QWidget*>{resetButton_, showHeaderCheck_, addFieldButton_}) w->setEnabled(true);
    upButton_->setEnabled(m.rows.size() >= 2);
    downButton_->setEnabled(m.rows.size() >= 2);
    // Only a single selected field is re-selected and stepped on to the next field.
    if (fieldRows.size() == 1) {
        fieldList_->selectRow(fieldRows.first());
        stepDown(fieldList_);
    }
}

void Mapping_csv::showMoved(const QList<int>& moved) {
    showMapping();
    selectRows(mappingGrid_, moved);
}

void Mapping_csv::onUp() {
    if (hasRows()) showMoved(xfer::moveUp(session_.mapping, mappingGrid_->selectedRows()));
}

void Mapping_csv::onDown() {
    if (hasRows()) showMoved(xfer::moveDown(session_.mapping, mappingGrid_->selectedRows()));
}

void Mapping_csv::onDropRows(int draggedRow, int gap) {
    QList<int> rows = mappingGrid_->selectedRows();
    // A dragged row outside the selection moves on its own; otherwise the whole selection moves
    // with it.
    if (!rows.contains(draggedRow)) rows = {draggedRow};
    showMoved(xfer::moveRowsTo(session_.mapping, rows, gap));
    applyClickRule();  // the drag began with a press on the grid
}

void Mapping_csv::onReset() {
    xfer::MappingData& m = session_.mapping;
    const QList<int> selected = mappingGrid_->selectedRows();
    xfer::resetRows(m, selected, session_.IsExport);
    showMapping();
    // When the grid is empty afterwards, the row commands are turned off. When a single row was
    // reset, the selection is clamped to the last row; for example, row 4 of a grid left with 4
    // rows becomes row 3.
    if (!hasRows()) {
        for (QWidget* w : std::initializer_list<QWidget*>{resetButton_, showHeaderCheck_, addFieldButton_}) w->setEnabled(false);
    } else if (selected.size() == 1) {
        mappingGrid_->selectRow(std::min(selected.first(), int(m.rows.size()) - 1));
    }
}

void Mapping_csv::onMoveRecord(bool forward) {
    if (!hasRows()) return;
    // The source window moves its record, and the grid and record buttons are then refreshed from
    // the state it left.
    session_.windows.mergeFile()->MoveRecord(forward);
    applySourceState();
}

void Mapping_csv::onFileSetup() {
    forms::execModal(session_.windows.mergeFile());
    // The screen is refreshed only if it is still loaded once the modal source window has closed.
    if (session_.windows.mappingCsvLoaded()) applySourceState();
}

void Mapping_csv::onBack() {
    // Set before turning to the profile window, so that mayDropHidden can tell this hiding came
    // from Back.
    leftByBack_ = true;
    session_.windows.turnTo(this, session_.windows.selProfile());
}

bool Mapping_csv::mayDropHidden() {
    const std::vector<xfer::MappingRow>& rows = session_.mapping.rows;
    const bool mapped = std::any_of(rows.begin(), rows.end(), [](const xfer::MappingRow& r) { return !r.ids.isEmpty(); });
    // Answers true without asking unless the screen was left by Back, is hidden, and some row has
    // fields; only then does it ask through mayLeave.
    return !leftByBack_ || isVisible() || !mapped || mayLeave();
}

bool Mapping_csv::mayLeave() {
    const xfer::TransferSession& s = session_;
    // The mode is taken from the session flags, with merge checked before import and export as the
    // fallback.
    const xfer::TransferMode mode = s.IsMerge ? xfer::MergeMode : s.IsImport ? xfer::ImportMode : xfer::ExportMode;
    bool changed = true;  // a stored mapping that cannot be read is no reason to drop the grid unasked
    try {
        changed = xfer::differsFromStored(session_.AddrConn, s.CurrentProfileNo, s.mapping, mode);
    } catch (const db::Error&) {
    }
    // An unchanged grid is left without asking; otherwise leaving needs the user's OK.
    if (!changed) return true;
    return forms::msgBox(this, u"マッピングが保存されていません。閉じるとこのマッピングは破棄されます。よろしいですか。"_s,
                         forms::Buttons::OkCancel, forms::Icon::Question) == forms::Answer::Ok;
}

void Mapping_csv::onAbort() {
    if (!mayLeave()) return;
    // The chain is marked closed before every transfer window is unloaded, with this screen
    // unloaded last.
    session_.ChainClosed = true;
    session_.windows.unloadSelProfile();
    session_.windows.unloadAddProfile();
    session_.windows.unloadCheckData();
    session_.windows.unloadMergeFile();
    session_.windows.unloadMappingCsv();
}

void Mapping_csv::reject() {
    // Escape and the title bar's close unload the screen, which ends the transfer.
    if (!mayLeave()) return;
    // Closes only this screen, after the same check as abort.
    session_.windows.unloadMappingCsv();
}
