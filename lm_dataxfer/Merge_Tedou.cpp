/*
 * Manual merge dialog: three table views show the candidate, added and held-record models that
 * work_ owns. Each command passes the selected rows to work_ (add, merge, remove) and then calls
 * afterChange, which sets the buttons from the row counts. activate runs on show, on each
 * reactivation and after the modal sub-dialogs close. It recolours the held records, hides
 * columns, runs work_.check_all_rows(), and closes the screen through onOk once no held records
 * remain. ＯＫ and the close button both ask work_.mayDropHeld before records still listed are
 * dropped.
 */
#include "lm_dataxfer/Merge_Tedou.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Detail.h"
#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/SaveTarget.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <set>

using namespace Qt::StringLiterals;
using forms::named;
using forms::twipsRect;

namespace {

// Width of the incoming list's first column, restored whenever that column is resized.
constexpr int kMarkColumnTwips = 500;

}  // namespace

Merge_Tedou::Merge_Tedou(xfer::TransferSession& session, db::Connection& book, const xfer::RunJob& job,
                          std::shared_ptr<xfer::MergeLists> lists, QWidget* parent)
    : QDialog(parent), session_(session), work_(session, book, job, std::move(lists), this) {
    setObjectName(u"Merge_Tedou"_s);
    setWindowTitle(u"手動マージﾞ設定"_s);
    // The size and every geometry below are given in twips and converted by forms::twipsRect.
    setFixedSize(twipsRect(0, 0, 12510, 5940).size());

    searchLabel = named(new QLabel(u"検索"_s, this), u"searchLabel"_s);
    searchLabel->setGeometry(twipsRect(240, 240, 615, 255));
    searchEdit = named(new QLineEdit(this), u"searchEdit"_s);
    searchEdit->setGeometry(twipsRect(960, 135, 2295, 375));
    searchEdit->setEnabled(false);
    searchButton = named(new QPushButton(u"検索(&S)"_s, this), u"searchButton"_s);
    searchButton->setGeometry(twipsRect(3360, 120, 1095, 375));
    searchButton->setEnabled(false);
    saveButton = named(new QPushButton(u"名前を付けてCSVに保存(&F)..."_s, this), u"saveButton"_s);
    saveButton->setGeometry(twipsRect(7080, 120, 2895, 375));
    okButton = named(new QPushButton(u"ＯＫ(&O)"_s, this), u"okButton"_s);
    okButton->setGeometry(twipsRect(10320, 120, 1455, 375));

    xfer::MergeLists& l = work_.lists();
    candidateList = makeList(l.candidates, u"candidateList"_s, twipsRect(120, 600, 5295, 2655));
    splitterBar = named(new QLabel(this), u"splitterBar"_s);
    splitterBar->setGeometry(twipsRect(120, 3240, 5295, 135));
    addedList = makeList(l.addedRecords, u"addedList"_s, twipsRect(120, 3360, 5295, 2415));
    incomingList = makeList(l.heldRecords, u"incomingList"_s, twipsRect(6840, 600, 5535, 5175));

    mergeButton = named(new QPushButton(u"<<ﾏｰｼﾞ(&M)"_s, this), u"mergeButton"_s);
    mergeButton->setGeometry(twipsRect(5520, 1440, 1215, 375));
    detailButton = named(new QPushButton(u"詳細(&D)"_s, this), u"detailButton"_s);
    detailButton->setGeometry(twipsRect(5520, 1920, 1215, 375));
    addButton = named(new QPushButton(u"<<追加(&A)"_s, this), u"addButton"_s);
    addButton->setGeometry(twipsRect(5520, 3600, 1215, 375));
    removeButton = named(new QPushButton(u"削除(&R)>>"_s, this), u"removeButton"_s);
    removeButton->setGeometry(twipsRect(5520, 4080, 1215, 375));
    // The side buttons start disabled; activate and afterChange enable them from what the lists
    // hold.
    for (QPushButton* b : {mergeButton, detailButton, addButton, removeButton}) b->setEnabled(false);
    // Enter presses ＯＫ, never a side button Qt would make the default (the save, an add).
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    okButton->setDefault(true);

    connect(searchButton, &QPushButton::clicked, this, &Merge_Tedou::onSearch);
    searchEdit->installEventFilter(this);  // its Enter searches
    incomingList->installEventFilter(this);  // taking the focus, it selects the row under it
    connect(searchEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { searchButton->setEnabled(!text.isEmpty()); });
    connect(saveButton, &QPushButton::clicked, this, &Merge_Tedou::onSave);
    connect(okButton, &QPushButton::clicked, this, &Merge_Tedou::onOk);
    connect(mergeButton, &QPushButton::clicked, this, &Merge_Tedou::onMerge);
    connect(detailButton, &QPushButton::clicked, this, &Merge_Tedou::onDetail);
    connect(addButton, &QPushButton::clicked, this, &Merge_Tedou::onAdd);
    connect(removeButton, &QPushButton::clicked, this, &Merge_Tedou::onRemove);
    // Merge is enabled while a candidate is current; a model reset re-checks it as well.
    connect(candidateList->selectionModel(), &QItemSelectionModel::currentChanged, this, &Merge_Tedou::onCandidateMoved);
    connect(candidateList->model(), &QAbstractItemModel::modelReset, this, &Merge_Tedou::onCandidateMoved);
    connect(incomingList->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // The width is set only when it differs, so the resize this causes does not set it again.
        if (section == 0 && incomingList->columnWidth(0) != forms::twipsToPixels(kMarkColumnTwips))
            incomingList->setColumnWidth(0, forms::twipsToPixels(kMarkColumnTwips));
    });

    // A bar between the candidate list and the added list that resizes the two.
    splitter.splitter_init(this, candidateList, splitterBar, addedList);
    xfer::attachTopBottomBar(splitterBar, splitter);
}

QTableView* Merge_Tedou::makeList(xfer::RowListModel& model, const QString& name, const QRect& place) {
    auto* view = named(new QTableView(this), name);
    view->setModel(&model);
    view->setGeometry(place);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

std::vector<int> Merge_Tedou::selectedRows(QTableView* view) {
    // A std::set sorts the rows and removes duplicates; for example, ranges 2–4 and 3–5 give 2, 3,
    // 4, 5.
    std::set<int> rows;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(r);
    return {rows.begin(), rows.end()};
}

void Merge_Tedou::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
    // Without a candidate the search box is off, and the focus would fall on the save button, which then
    // takes Enter itself.
    if (searchEdit->isEnabled())
        searchEdit->setFocus();
    else
        incomingList->setFocus();
}

bool Merge_Tedou::eventFilter(QObject* watched, QEvent* event) {
    // A click selects the row it is on by itself (and Ctrl+click adds to what was selected before).
    if (watched == incomingList && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        selectRowUnderFocus();
    // Enter in the search box searches and goes no further: passed on, it would press ＯＫ too, whose
    // question drops the records still listed.
    if (watched == searchEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Plain Enter is allowed with or without the keypad modifier; any other modifier lets the
        // key through.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            onSearch();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Qt puts the focus on the first row of a list that takes it without selecting that row: <<追加 and ﾏｰｼﾞ
// would then act on nothing, and the next Enter press ＯＫ, whose question drops the record in view.
void Merge_Tedou::selectRowUnderFocus() {
    QItemSelectionModel* selection = incomingList->selectionModel();
    const xfer::RowListModel& held = lists().heldRecords;
    // Does nothing when the list is empty or something is already selected.
    if (held.rows() == 0 || selection->hasSelection()) return;
    const QModelIndex current = incomingList->currentIndex();
    // Selects the current row if there is one, or else the first row, as a whole row.
    selection->setCurrentIndex(current.isValid() ? current : held.index(0, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Merge_Tedou::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only when the dialog becomes active while visible; activate then refreshes the states.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) activate();
}

void Merge_Tedou::activate() {
    // A message of the check activates the screen again when it closes.
    if (activating_) return;
    // activating_ blocks re-entry from a message box shown during the check below.
    activating_ = true;
    xfer::MergeLists& l = lists();
    const bool candidates = l.candidates.rows() > 0;
    mergeButton->setEnabled(candidates);
    detailButton->setEnabled(candidates);
    searchEdit->setEnabled(candidates);
    xfer::RowListModel& held = l.heldRecords;
    // Each held record's colour comes from its first column through xfer::incomingColor.
    for (int r = 0; r < held.rows(); ++r) held.setRowColor(r, xfer::incomingColor(held.cell(r, 0)));
    const int last = l.addedRecords.columns() - 1;
    // In the added list, columns 0, 1 and the last one are hidden.
    for (int c : {0, 1, last}) addedList->setColumnHidden(c, true);
    incomingList->setColumnHidden(l.heldRecords.columns() - 1, l.heldRunningNoHidden);
    incomingList->setColumnWidth(0, forms::twipsToPixels(kMarkColumnTwips));
    // The result of checking all rows is kept in checkedLastTime_.
    checkedLastTime_ = work_.check_all_rows();
    afterChange();  // the states by what the lists hold once checked
    activating_ = false;
    // Queued: the first activation comes while the screen is being shown.
    if (l.heldRecords.rows() == 0) QMetaObject::invokeMethod(this, &Merge_Tedou::onOk, Qt::QueuedConnection);
}

// The states every command leaves by what the lists hold.
void Merge_Tedou::afterChange() {
    xfer::MergeLists& l = lists();
    if (l.heldRecords.rows() == 0) {
        // With no held records, adding, merging and saving are off; otherwise adding and saving
        // are on, and merge keeps the state that activate and onCandidateMoved gave it.
        for (QPushButton* b : {addButton, mergeButton, saveButton}) b->setEnabled(false);
    } else {
        addButton->setEnabled(true);
        saveButton->setEnabled(true);
    }
    if (l.candidates.rows() == 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{mergeButton, detailButton, searchEdit, searchButton})
            w->setEnabled(false);
    }
    // Removing needs at least one added record.
    removeButton->setEnabled(l.addedRecords.rows() > 0);
}

void Merge_Tedou::onCandidateMoved() {
    const QModelIndex current = candidateList->currentIndex();
    mergeButton->setEnabled(lists().candidates.rows() > 0 && current.isValid());
}

void Merge_Tedou::onSearch() {
    const QString text = searchEdit->text();
    // Search rows are 1-based. New text starts at row 1, while the same text continues after the
    // last hit; for example, a hit on row 3 makes the next press start at row 4.
    int start = 1;
    if (text == LastSearchText)
        start = LastSearchRow + 1;
    else
        LastSearchText = text;
    if (text.isEmpty()) return;
    const xfer::RowListModel& candidates = lists().candidates;
    int found = 0;
    // Column 0 is skipped; the match is case-sensitive and can fall anywhere in a cell.
    for (int row = start; row <= candidates.rows() && found == 0; ++row)
        for (int c = 1; c < candidates.columns(); ++c)
            if (candidates.cell(row - 1, c).contains(text, Qt::CaseSensitive)) {
                found = row;
                break;
            }
    if (found > 0) {
        candidateList->setCurrentIndex(candidates.index(found - 1, 1));
        candidateList->selectRow(found - 1);
        LastSearchRow = found;
    }
    // No hit, or a hit on the last row, ends the search with a message and clears the text, so the
    // next press starts at row 1 again. For example, with 5 candidates, a hit on row 5 is selected
    // and then reported as the end.
    if (found == 0 || found == candidates.rows()) {
        forms::msgBox(this, u"検索が終了しました。"_s, forms::Buttons::Ok, forms::Icon::Information);
        LastSearchText.clear();
        LastSearchRow = 1;
    }
}

void Merge_Tedou::onDetail() {
    const xfer::RowListModel& candidates = lists().candidates;
    const QModelIndex current = candidateList->currentIndex();
    if (candidates.rows() == 0 || !current.isValid()) return;
    QStringList names, values;
    // Names come from the header and values from the current row, both skipping column 0.
    for (int c = 1; c < candidates.columns(); ++c) {
        names << candidates.header().value(c);
        values << candidates.cell(current.row(), c);
    }
    Detail detail(this);
    detail.showFields(names, values);
    forms::execModal(&detail);
    // Refreshes the states after the modal detail window closes.
    activate();
}

void Merge_Tedou::onSave() {
    // The flag is set before the file is chosen, so it stays set even when the choice is
    // cancelled.
    SaveFromMerge = true;
    const QString path = xfer::chooseListFile(this, session_.SystemPath);
    if (path.isEmpty()) return;
    // Saves the held-record list to the chosen path, then refreshes through activate.
    xfer::saveList(session_, {xfer::ListSave::MergeList, &lists().heldRecords, 1, path}, this);
    activate();
}

void Merge_Tedou::onOk() {
    // Leaving needs work_ to allow dropping the held records; otherwise the dialog stays open. On
    // OK the chain is marked closed and the check-data window is unloaded.
    if (!work_.mayDropHeld(lists().heldRecords.rows(), xfer::ManualWork::Enter::Keeps)) return;
    session_.ChainClosed = true;
    session_.windows.unloadCheckData();
    accept();
}

void Merge_Tedou::reject() {
    // Same check as ＯＫ, but the chain is not marked closed.
    if (!work_.mayDropHeld(lists().heldRecords.rows(), xfer::ManualWork::Enter::Keeps)) return;
    QDialog::reject();
}

void Merge_Tedou::onAdd() {
    work_.add(selectedRows(incomingList));
    afterChange();
}

void Merge_Tedou::onMerge() {
    const std::vector<int> incoming = selectedRows(incomingList);
    const std::vector<int> candidates = selectedRows(candidateList);
    // The current rows are read before the merge, since the merge changes the lists.
    const int currentIncoming = incomingList->currentIndex().row();
    const int firstCandidate = candidates.empty() ? -1 : candidates.front();
    work_.merge(incoming, candidates);
    xfer::MergeLists& l = lists();
    // One record merged: the next one becomes current; one candidate chosen: it stays current.
    if (incoming.size() == 1 && l.heldRecords.rows() > 0 && currentIncoming >= 0)
        incomingList->setCurrentIndex(l.heldRecords.index(std::min(currentIncoming, l.heldRecords.rows() - 1), 1));
    if (candidates.size() == 1 && l.candidates.rows() > 0 && firstCandidate >= 0)
        candidateList->setCurrentIndex(l.candidates.index(std::min(firstCandidate, l.candidates.rows() - 1), 1));
    afterChange();
}

void Merge_Tedou::onRemove() {
    // Removes the selected added records through work_ and resets the button states.
    work_.remove(selectedRows(addedList));
    afterChange();
}
