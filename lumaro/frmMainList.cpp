// The address grid of the main window: binding, column layout from FIELD, sorting, marks, re-query.
#include "lumaro/frmMain.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlField.h"
#include "lumaro/GridRows.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Timers.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/Cp932.h"

#include <QAction>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kAllAddresses = u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s;
constexpr int kMarkColumn = 1;
constexpr int kFirstFieldColumn = 2;

}  // namespace

void frmMain::InitList() {
    lvListView->setMultiRowSelection(true);
    list_.open(db.ConnectionString);
    db.RecordSource = kAllAddresses;
    SelectedCond = 0;
    list_.setRecordSource(db.RecordSource);
    list_.refresh();
    lvListView->setDataSource(&list_);
    // A book opened over the one shown starts from the source's own columns, not the headers and order
    // the last one was given (its columns are found by their field ids).
    lvListView->resetColumns();
    lvListView->setColHidden(kMarkColumn, false);
    sortMemo_.clear();
    for (int col = 0; col < lvListView->cols(); ++col) {
        lvListView->setColKey(col, lvListView->headerText(col));
        sortMemo_.insert(lvListView->colKey(col), u'A');
    }
    lvListView->setCheckColumn(kMarkColumn, true);
    lvListView->setColHidden(0, true);
    SetList();
    LoadColumnWidths();
    lvListView->afterUserResize = [this](int col) {
        basSqlField::UpdateFieldColSize(*program::AddrConn, lvListView->colKey(col), lvListView->colWidth(col));
    };
    lvListView->beforeSort = [this](int col, bool*) { runGuarded([&] { sortByColumn(col); }); };
    lvListView->selChange = [this] { listSelectionChanged(); };
    lvListView->sourceError = [this](const QString& reason) { reportFailure(reason); };
    // Told once the click that ticked is over: a box does not open inside the grid's own mouse handling.
    list_.writeRefused = [this](const db::Error& e) {
        QMetaObject::invokeMethod(this, [this, e] { forms::reportFailure(this, e); }, Qt::QueuedConnection);
    };
    lvListView->changeEdit = [this] { NowImeMode = basCommon::GetImeOpen(lvListView->editWindow()) ? 1 : 0; };
    lvListView->startEdit = [this](int, int) {
        if (NowImeMode) basCommon::SetImeOpen(lvListView, 1);
    };
    lvListView->keyDownEdit = [this](int, int, int key, bool* drop) {
        // The caret stays inside the cell.
        if (key == Qt::Key_Right && lvListView->editSelStart() == text::sjisByteLength(lvListView->editText())) *drop = true;
        if (key == Qt::Key_Left && lvListView->editSelStart() == 0) *drop = true;
    };
    listSelectionChanged();
}

void frmMain::SetList() {
    try {
        for (int col = 0; col < lvListView->cols(); ++col)
            if (!lvListView->colKey(col).contains(u"MARK"_s, Qt::CaseInsensitive)) lvListView->setColHidden(col, true);
        db::Recordset fields;
        basSqlField::OpenFieldsBySeq(*program::AddrConn, fields);
        for (int k = 0; !fields.eof(); fields.moveNext(), ++k) {
            const int col = lvListView->colIndex(fields.text(u"FIELD_ID"_s));
            if (col < 0) continue;
            lvListView->setColPosition(col, k + kFirstFieldColumn);
            lvListView->setHeaderText(k + kFirstFieldColumn, fields.text(u"FIELD_NAME"_s));
            lvListView->setColHidden(k + kFirstFieldColumn, fields.value(u"HIDDEN"_s).toBool());
            // Yes/no values show as tick boxes, not as True/False.
            lvListView->setCheckColumn(k + kFirstFieldColumn, fields.text(u"ATTR"_s) == u"B"_s);
        }
    } catch (const std::exception&) {
        forms::msgBox(this, u"異常な状態が発生しました"_s);
    }
}

void frmMain::LoadColumnWidths(bool keepWider) {
    try {
        db::Recordset fields;
        basSqlField::OpenFields(*program::AddrConn, fields);
        for (; !fields.eof(); fields.moveNext()) {
            const int col = lvListView->colIndex(fields.text(u"FIELD_ID"_s));
            const QVariant width = fields.value(u"COLSIZE"_s);
            if (col < 0) continue;
            // A width the user never set fits the caption and the first page's values, within reason.
            if (!width.isNull())
                lvListView->setColWidth(col, width.toInt());
            else
                lvListView->setColWidth(col, std::max(lvListView->fittingColWidth(col, 50, kMaxFittedTwips),
                                                      keepWider ? lvListView->colWidth(col) : 0));
        }
        lvListView->setColWidth(kMarkColumn, lvListView->fittingColWidth(kMarkColumn));
    } catch (const std::exception&) {
        // The columns keep the widths they have.
    }
}

void frmMain::RefreshList() {
    if (!list_.isOpen()) return;
    const QString shown = list_.recordSource();
    const bool wasEmpty = lvListView->rows() == 0;
    list_.setRecordSource(db.RecordSource);
    try {
        lvListView->refresh();
        QString reason;
        if (db.RecordSource != shown && lvListView->sourceFailed(&reason)) throw db::Error(reason);
    } catch (const std::exception&) {
        // A statement that fails does not stay on the grid: it goes back to the rows it showed.
        if (db.RecordSource != shown) {
            db.RecordSource = shown;
            list_.setRecordSource(shown);
            lvListView->refresh();
        }
        listSelectionChanged();
        throw;
    }
    // Columns the user never sized follow the rows now shown (a new book's first addresses, an import, a
    // longer value): wider where these need it, never narrower while the list is open.
    if (lvListView->rows() > 0) LoadColumnWidths(!wasEmpty);
    listSelectionChanged();
}

void frmMain::showSavedAddress(int number, int row) {
    if (number <= 0 || !list_.isOpen()) return;
    // Only the address moves (or comes, or goes): reading and sorting the whole list again cost most of a
    // second in a book of a million, and lost the selection.
    const std::optional<AddressList::Place> place =
        list_.recordSource() == db.RecordSource ? list_.follow(number, row) : std::nullopt;
    if (!place) {
        RefreshList();
        return;
    }
    const bool wasEmpty = lvListView->rows() == 0;
    if (place->before >= 0 && place->now >= 0)
        lvListView->rowMoved(place->before, place->now);
    else if (place->before >= 0)
        lvListView->removeRows({place->before});
    else if (place->now >= 0)
        lvListView->rowInserted(place->now);
    if (lvListView->rows() > 0) LoadColumnWidths(!wasEmpty);
    listSelectionChanged();
}

// Reads the rows the grid shows first, as its first paint does: false when the book cannot give them.
bool frmMain::listReadable() {
    if (lvListView->rows() > 0) lvListView->textMatrix(0, 0);
    return !lvListView->sourceFailed();
}

void frmMain::StartListRequery() {
    TimerForEntry->setInterval(500);
    TimerForEntry->setEnabled(true);
}

void frmMain::sortByColumn(int col) {
    if (col <= kMarkColumn) return;
    const QString key = lvListView->colKey(col);
    // The key goes into the ORDER BY: only the grid's own column names, which are field ids.
    if (!basSqlField::IsColumnName(key)) return;
    const tree::Node* node = tvTreeView->selectedNode();
    const int selectNo = node ? tree::TreeView::value(node).toInt() : 0;
    QString sql = basCommon::MakeListSql(*program::AddrConn, selectNo, 0, false) + u" ORDER BY A.["_s + key + u"]"_s;
    if (sortMemo_.value(key, u'A') == u'A') {
        sortMemo_.insert(key, u'D');
    } else {
        sql += u" desc"_s;
        sortMemo_.insert(key, u'A');
    }
    db.RecordSource = sql;
    RefreshList();
    // The rows at the old position mean nothing in the new order; the first page is also the cheap one.
    lvListView->scrollToTop();
}

void frmMain::listSelectionChanged() {
    const bool any = !lvListView->selectedRows().isEmpty();
    setCommandEnabled(u"mnuEditUpdateRecord"_s, u"UpdateRecord"_s, any);
    setCommandEnabled(u"mnuEditDeleteRecord"_s, u"DeleteRecord"_s, any);
}

void frmMain::setSelectedMarks(bool mark) {
    const QList<int> rows = lvListView->selectedRows();
    if (rows.isEmpty()) return;
    list_.setMarks(rows, mark);
    lvListView->viewport()->update();
}

void frmMain::mnuEditSetMark_Click() { setSelectedMarks(true); }

void frmMain::mnuEditDeleteMark_Click() { setSelectedMarks(false); }

void frmMain::mnuEditAllSetMark_Click() {
    if (lvListView->rows() < 1) return;
    list_.setAllMarks(true);
    lvListView->viewport()->update();
}

void frmMain::mnuEditAllDeleteMark_Click() {
    if (lvListView->rows() < 1) return;
    list_.setAllMarks(false);
    lvListView->viewport()->update();
}
