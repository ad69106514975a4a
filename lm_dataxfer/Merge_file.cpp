/*
 * A file-list dialog: a grid of source paths with a tick column for deletion, kept with one empty
 * row at its end for the next pick. chooseFile asks for a path, turns away missing, duplicate or
 * unreadable files, and writes it into a row. OK drops the empty trailing row, opens the first
 * file into source_, picks its first table with data, sizes the session's mapping rows to that
 * table's columns and, on an empty mapping, loads the profile's stored one. OK and Cancel both
 * copy the list into session_.SourcePaths. MoveRecord then steps source_ to fill the mapping rows'
 * previews.
 */
#include "lm_dataxfer/Merge_file.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/SourceFolder.h"
#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/EnterKeys.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using forms::named;

namespace {

constexpr int kTickColumn = 0;
constexpr int kFileColumn = 1;

// Filters are text and pattern pairs split by "|"; the workbook application gets one filter, every
// other application gets CSV and text.
QString fileFilter(const xfer::TransferSession& s) {
    return s.CurrentAppId == xfer::kAppIdWorkbook
               ? QStringLiteral("Microsoft Excel　ブック(*.xls)|*.xls")
               : QStringLiteral("CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt");
}

}  // namespace

Merge_file::Merge_file(xfer::TransferSession& session)
    : session_(session),
      hintLabel_(named(new QLabel(QStringLiteral("処理したいﾌｧｲﾙを複数設定できます。")), QStringLiteral("hintLabel"))),
      fileGrid_(named(new grid::FlexGrid, QStringLiteral("fileGrid"))),
      chooseFileButton_(named(new QToolButton, QStringLiteral("chooseFileButton"))),
      checkButton_(named(new QPushButton(QStringLiteral("ﾁｪｯｸ(&A)...")), QStringLiteral("checkButton"))),
      deleteButton_(named(new QPushButton(QStringLiteral("削除(&D)")), QStringLiteral("deleteButton"))),
      okButton_(named(new QPushButton(QStringLiteral("&OK")), QStringLiteral("okButton"))),
      cancelButton_(named(new QPushButton(QStringLiteral("キャンセル(&C)")), QStringLiteral("cancelButton"))) {
    setObjectName(QStringLiteral("Merge_file"));
    chooseFileButton_->setText(QStringLiteral("..."));
    chooseFileButton_->setToolTip(QStringLiteral("ファイル名"));

    fileGrid_->setCols(2);
    fileGrid_->setRows(0);
    fileGrid_->setHeaders({QStringLiteral("削除"), QStringLiteral("ファイル名")});
    fileGrid_->setColWidth(kTickColumn, 500);
    fileGrid_->setColWidth(kFileColumn, 5000);
    fileGrid_->setColEditable(kFileColumn, false);
    // Whatever the user drags, the tick column is set back to a fixed width.
    fileGrid_->afterUserResize = [this](int) { fileGrid_->setColWidth(kTickColumn, 540); };
    // Only a double-click on the file column opens the chooser; the tick column stays free for
    // ticking.
    fileGrid_->dblClick = [this](int row, int col) {
        if (col == kFileColumn) chooseFile(row);
    };
    // Ticking or clicking a cell can change which commands apply, so the enable rule runs again.
    fileGrid_->click = [this](int, int) { applyButtonRule(); };
    fileGrid_->selChange = [this] { applyDeleteRule(); };

    auto* top = new QHBoxLayout;
    top->addWidget(hintLabel_, 1);
    top->addWidget(chooseFileButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fileGrid_, 1);
    layout->addLayout(buttons);
    resize(560, 300);
    okButton_->setDefault(true);
    forms::keepEnterInLists(this);  // Enter in the file list is not OK

    connect(chooseFileButton_, &QToolButton::clicked, this, [this] {
        const int row = fileGrid_->row();
        // With no current row the pick goes to the last row, which is normally the empty one; with
        // no rows at all lastRow is -1 and chooseFile returns at once.
        chooseFile(row < 0 ? lastRow() : row);
    });
    connect(checkButton_, &QPushButton::clicked, this, &Merge_file::onCheck);
    connect(deleteButton_, &QPushButton::clicked, this, &Merge_file::onDelete);
    connect(okButton_, &QPushButton::clicked, this, &Merge_file::onOk);
    connect(cancelButton_, &QPushButton::clicked, this, &Merge_file::onCancel);

    // Copies of earlier versions' in-use tests may still lie there.
    try {
        xfer::clearTmpFile();
    } catch (const std::exception&) {  // a program folder that cannot be made: nothing to clear
    }
    // The grid has no rows yet, so Check, delete and OK start disabled.
    applyButtonRule();
}

Merge_file::~Merge_file() {
    // Check data is unloaded only once the session marks the window chain as closed.
    if (session_.ChainClosed) session_.windows.unloadCheckData();
}

void Merge_file::setModeTexts(const QString& caption, const QString& dialogTitle) {
    setWindowTitle(caption);
    dialogTitle_ = dialogTitle;
}

int Merge_file::lastRow() const { return fileGrid_->rows() - 1; }

QString Merge_file::fileCell(int row) const { return fileGrid_->textMatrix(row, kFileColumn); }

QStringList Merge_file::sourcePaths() const {
    QStringList paths;
    // Empty cells are skipped, so the trailing empty row never counts as a file.
    for (int r = 0; r < fileGrid_->rows(); ++r)
        if (!fileCell(r).isEmpty()) paths << fileCell(r);
    return paths;
}

void Merge_file::clearFileList() {
    fileGrid_->setRows(0);
    session_.SourcePaths.clear();
    session_.sourceSights.clear();
    source_.close();
    xfer::MappingData& m = session_.mapping;
    m.nextRecEnabled = m.previousRecEnabled = false;  // no source to step through
    // A hidden dialog gets its empty row from showEvent instead.
    if (isVisible()) addEmptyRowIfNeeded();
    applyButtonRule();
}

void Merge_file::message(const QString& text) { forms::msgBox(this, text, forms::Buttons::Ok, forms::Icon::Information); }

void Merge_file::addEmptyRowIfNeeded() {
    // With 3 rows whose last holds a path, a 4th row with a tick box is added; if the last row is
    // already empty, nothing changes.
    if (fileGrid_->rows() > 0 && fileCell(lastRow()).isEmpty()) return;
    fileGrid_->setRows(fileGrid_->rows() + 1);
    fileGrid_->setCellCheckable(lastRow(), kTickColumn, true);
}

void Merge_file::showEvent(QShowEvent* event) {
    addEmptyRowIfNeeded();
    applyButtonRule();
    QDialog::showEvent(event);
    // Focus goes to the list after the base class has shown the window.
    fileGrid_->setFocus();
}

void Merge_file::closeEvent(QCloseEvent* event) {
    // Closing the window unloads it: the list goes with it.
    QDialog::closeEvent(event);
    // The list is unloaded only if the close was accepted.
    if (event->isAccepted()) session_.windows.unloadMergeFile();
}

void Merge_file::applyButtonRule() {
    // A grid holding only the empty row counts as no files, so all three buttons go off.
    const bool any = !sourcePaths().isEmpty();
    checkButton_->setEnabled(any);
    deleteButton_->setEnabled(any);
    okButton_->setEnabled(any);
}

void Merge_file::applyDeleteRule() {
    const int row = fileGrid_->row();
    // With no current row, the state set by applyButtonRule is left as it is.
    if (row >= 0) deleteButton_->setEnabled(!fileCell(row).isEmpty());
}

void Merge_file::chooseFile(int row) {
    if (row < 0 || row > lastRow()) return;
    // A duplicate or in-use file reopens the file dialog; a cancelled dialog or a path that is not
    // a file ends the pick.
    while (true) {
        const QString path =
            forms::getOpenFileName(this, {dialogTitle_, session_.SystemPath, fileFilter(session_), {}});
        if (path.isEmpty()) return;
        if (!QFileInfo(path).isFile()) {
            message(QStringLiteral("指定したファイルが存在していない。"));
            return;
        }
        if (sourcePaths().contains(path)) {
            message(QStringLiteral("このファイルは既に存在しています、ファイルを選択してください。"));
            continue;
        }
        // Default text, which sourceReadable may replace with its own reason.
        QString refusal = QStringLiteral("そのファイルは使用中です");
        if (!xfer::sourceReadable(path, &refusal)) {
            message(refusal);
            continue;
        }
        fileGrid_->setTextMatrix(row, kFileColumn, path);
        session_.sourceSights.forget(path);  // chosen anew: what an earlier choice of it read says nothing
        // Filling the empty last row adds a new empty row below it.
        addEmptyRowIfNeeded();
        applyButtonRule();
        return;
    }
}

void Merge_file::onDelete() {
    // The loop stops before the last row, so that row (normally the empty one) is never removed.
    // With rows 0 to 3 and row 1 ticked: row 1 goes, the rows become 0 to 2, and the check stops
    // at row 2.
    for (int r = 0; r < lastRow();) {
        if (fileGrid_->isChecked(r, kTickColumn)) fileGrid_->removeItem(r);
        else ++r;
    }
    // The kept last row may have been ticked too; its tick is cleared.
    if (lastRow() >= 0) fileGrid_->setChecked(lastRow(), kTickColumn, false);
    applyButtonRule();
}

void Merge_file::onCancel() {
    // The empty row is dropped so that an empty list really has zero rows; showEvent adds the row
    // back.
    if (lastRow() >= 0 && fileCell(lastRow()).isEmpty()) fileGrid_->removeItem(lastRow());
    if (fileGrid_->rows() == 0) session_.mapping.rows.clear();  // the mapping screen's 実行 goes off with it
    session_.SourcePaths = sourcePaths();
    // Sights of files no longer listed are dropped.
    session_.sourceSights.keepOnly(session_.SourcePaths);
    reject();
}

void Merge_file::onCheck() {
    const QStringList paths = sourcePaths();
    // The check needs a file in the first row, the one OK would open.
    if (paths.isEmpty() || fileCell(0).isEmpty()) return;
    session_.SourceFiles.keepOnly(paths);
    session_.sourceSights.keepOnly(paths);
    forms::execModal(session_.windows.checkData());
}

void Merge_file::onOk() {
    if (lastRow() >= 0 && fileCell(lastRow()).isEmpty()) fileGrid_->removeItem(lastRow());
    if (fileGrid_->rows() == 0) {
        message(QStringLiteral("マージしたいファイルを選択してください。"));
        // The empty row is put back so the user can pick a file straight away.
        addEmptyRowIfNeeded();
        return;
    }
    const QString first = fileCell(0);
    try {
        // Only the first file is opened here; on failure the reason is shown and the empty row
        // comes back.
        xfer::open_source(first, source_);
    } catch (const sources::SourceError& e) {
        message(xfer::sourceFailureText(first, e));
        addEmptyRowIfNeeded();
        return;
    }
    // If the first source has no table worth mapping, the dialog stays open.
    if (!chooseSourceTable()) return;
    handColumnsToMapping();
    // The preview starts on the column names, so the first forward step goes to the first record.
    previewAtStart_ = true;
    session_.mapping.previousRecEnabled = false;
    session_.SourcePaths = sourcePaths();
    session_.sourceSights.keepOnly(session_.SourcePaths);
    // The run reads it again: what the mapping was made from is what it compares with.
    session_.sourceSights.note(first, source_.sight());
    accept();
}

// Each table is tried in turn, and the last one set stays as the record source. With no records, a
// named first field counts as one row. Example: 1 column and 5 records gives r=5 and the table is
// taken; 1 column and no records gives r of 1 at most, so the next table is tried.
bool Merge_file::chooseSourceTable() {
    xfer::MappingData& m = session_.mapping;
    for (const QString& table : source_.tableNames()) {
        source_.setRecordSource(table);
        const qint64 n = source_.fieldCount();
        qint64 r = 0;
        if (source_.recordCount() > 0) {
            r = source_.recordCount();
            m.nextRecEnabled = m.previousRecEnabled = true;
        } else {
            m.nextRecEnabled = m.previousRecEnabled = false;
            const QString firstName = source_.fieldName(0);
            r = !firstName.isEmpty() && !firstName.startsWith(u"NoName") ? 1 : 0;
        }
        if (n > 1 || r > 1) return true;
    }
    return false;
}

// If the mapping already has rows, each row past the new column count has its mapping cleared
// before resize cuts the list: 8 rows and 5 columns clears rows 5 to 7, then drops them. Previews
// get the column names (1-based index). Only a mapping that was empty loads the stored one.
void Merge_file::handColumnsToMapping() {
    xfer::MappingData& m = session_.mapping;
    const int columns = source_.fieldCount();
    const bool fresh = m.rows.empty();
    if (!fresh)
        for (int row = columns; row < int(m.rows.size()); ++row) m.clear_row_mapping(row);
    m.rows.resize(size_t(columns));
    for (int i = 0; i < columns; ++i) m.rows[size_t(i)].preview = xfer::source_column_name(source_, i + 1);
    if (fresh) loadStoredMapping();
}

void Merge_file::loadStoredMapping() {
    xfer::TransferSession& s = session_;
    // A book whose mapping cannot be read leaves the columns unassigned.
    try {
        const QString refused = xfer::refusedMappingMessage(
            xfer::loadStoredMapping(s.mapping, xfer::readStoredMapping(s.AddrConn, s.CurrentProfileNo)));
        // A non-empty text means some stored settings were refused; it is shown, and loading goes
        // on.
        if (!refused.isEmpty()) message(refused);
    } catch (const db::Error&) {
    }
}

void Merge_file::showColumnNames() {
    xfer::MappingData& m = session_.mapping;
    // Bounded by both the mapping rows and the field count, since either can be the shorter.
    for (int i = 0; i < int(m.rows.size()) && i < source_.fieldCount(); ++i)
        m.rows[size_t(i)].preview = xfer::source_column_name(source_, i + 1);
}

void Merge_file::showRecordValues() {
    xfer::MappingData& m = session_.mapping;
    for (int i = 0; i < int(m.rows.size()) && i < source_.fieldCount(); ++i)
        source_.readText(i, m.rows[size_t(i)].preview);
}

void Merge_file::MoveRecord(bool forward) {
    // A closed source, or one with no records (bof and eof both true), leaves the preview as it
    // is.
    if (!source_.isOpen() || (source_.bof() && source_.eof())) return;
    xfer::TransferSession& s = session_;
    xfer::MappingData& m = s.mapping;
    if (forward) {
        if (previewAtStart_) {
            source_.moveFirst();
            previewAtStart_ = false;
        } else if (!source_.eof()) {
            source_.moveNext();
        }
    } else if (!source_.bof()) {
        source_.movePrevious();
    }
    // Stepping past the last record disables Next and moves back onto the last record, so the
    // preview stays valid.
    if (source_.eof()) {
        m.nextRecEnabled = false;
        message(QStringLiteral("最後レコードです。"));
        source_.moveLast();
        return;
    }
    if (source_.bof()) {
        // Column names are restored only when the first file's table is not marked as having a
        // header row.
        if (fileGrid_->rows() > 0 && !s.SourceFiles.hasHeader(fileCell(0), source_.recordSource())) showColumnNames();
        previewAtStart_ = true;
        m.previousRecEnabled = false;
        m.nextRecEnabled = true;
        message(QStringLiteral("最初レコードです。"));
        return;
    }
    // Inside the records both directions are open.
    m.nextRecEnabled = m.previousRecEnabled = true;
    showRecordValues();
}
