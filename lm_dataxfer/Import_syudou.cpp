/*
 * Builds the manual import dialog over a ManualImport, which owns the held-record list and does
 * the writing. The dialog lays out the table and buttons, forwards each button to the work object,
 * and enables the commands only while rows remain. Each show or activation reruns the record
 * check, and an empty list closes the dialog. Every way out goes through done, which marks the
 * session's chain closed and unloads the chain's other windows.
 */
#include "lm_dataxfer/Import_syudou.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/SaveTarget.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>

using namespace Qt::StringLiterals;
using forms::named;
using forms::twipsRect;

Import_syudou::Import_syudou(xfer::TransferSession& session, db::Connection& book, const xfer::RunJob& job,
                              std::shared_ptr<xfer::ImportLists> lists, QWidget* parent)
    : QDialog(parent), session_(session), work_(session, book, job, std::move(lists), this) {
    setObjectName(u"Import_syudou"_s);
    setWindowTitle(u"手動インポート"_s);
    resize(twipsRect(0, 0, 9600, 6000).size());

    xfer::RowListModel& held = work_.lists().heldRecords;
    heldList = named(new QTableView(this), u"heldList"_s);
    heldList->setModel(&held);
    heldList->verticalHeader()->hide();
    heldList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any trigger opens a cell for editing, so ticks and record values can be changed in place.
    heldList->setEditTriggers(QAbstractItemView::AllEditTriggers);

    importButton = named(new QPushButton(u"ｲﾝﾎﾟｰﾄ(&I)"_s, this), u"importButton"_s);
    removeButton = named(new QPushButton(u"削除(&D)"_s, this), u"removeButton"_s);
    saveButton = named(new QPushButton(u"ﾏｰｼﾞ用ﾌｧｲﾙとして保存(&F)..."_s, this), u"saveButton"_s);
    closeButton = named(new QPushButton(u"閉じる(&C)"_s, this), u"closeButton"_s);

    connect(importButton, &QPushButton::clicked, this, &Import_syudou::onImport);
    connect(removeButton, &QPushButton::clicked, this, &Import_syudou::onRemove);
    connect(saveButton, &QPushButton::clicked, this, &Import_syudou::onSave);
    connect(closeButton, &QPushButton::clicked, this, &Import_syudou::onClose);
    // applyCommandStates takes no arguments, and Qt drops the ones these signals carry.
    connect(heldList, &QTableView::clicked, this, &Import_syudou::applyCommandStates);
    connect(heldList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Import_syudou::applyCommandStates);
    connect(heldList->selectionModel(), &QItemSelectionModel::currentChanged, this, &Import_syudou::applyCommandStates);
}

// The list fills the window but a row of buttons 120 below it; 閉じる keeps to the right edge.
void Import_syudou::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int width = int(forms::pixelsToTwips(this->width()));
    const int height = int(forms::pixelsToTwips(this->height()));
    // The 750 twips below the list hold the 120 gap, the 375-high buttons and a margin of 255. A
    // window shorter than that gets a list of height 0.
    const int listHeight = std::max(0, height - 750);
    heldList->setGeometry(twipsRect(0, 0, width, listHeight));
    const int top = listHeight + 120;
    importButton->setGeometry(twipsRect(120, top, 1215, 375));
    removeButton->setGeometry(twipsRect(1560, top, 1215, 375));
    saveButton->setGeometry(twipsRect(3120, top, 2655, 375));
    // 閉じる sits 1500 in from the right edge, so it follows the width while the other buttons keep
    // fixed left positions.
    closeButton->setGeometry(twipsRect(width - 1500, top, 1215, 375));
}

void Import_syudou::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void Import_syudou::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only a change that leaves the window active and visible reruns the check; losing focus does
    // nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) activate();
}

void Import_syudou::activate() {
    // A message of the check activates the screen again when it closes.
    if (activating_) return;
    // The flag stops re-entry: a message shown during check_all_rows can reactivate the window and
    // call activate again.
    activating_ = true;
    checkedLastTime_ = work_.check_all_rows();
    applyCommandStates();
    activating_ = false;
    // Queued: the first activation comes while the screen is being shown.
    if (lists().heldRecords.rows() == 0) QMetaObject::invokeMethod(this, &Import_syudou::onClose, Qt::QueuedConnection);
}

void Import_syudou::applyCommandStates() {
    const bool any = lists().heldRecords.rows() > 0;
    // Only these three depend on rows being listed; 閉じる stays enabled.
    for (QPushButton* b : {importButton, removeButton, saveButton}) b->setEnabled(any);
}

void Import_syudou::onImport() {
    work_.import();
    applyCommandStates();
}

void Import_syudou::onRemove() {
    work_.remove();
    applyCommandStates();
}

void Import_syudou::onSave() {
    // Set before the file is chosen, so it stays true even when the choice is cancelled.
    SaveFromImport = true;
    const QString path = xfer::chooseListFile(this, session_.SystemPath);
    // An empty path means no file was chosen, and nothing is saved.
    if (path.isEmpty()) return;
    // Columns from 2 are written, which leaves out the tick and the mark.
    xfer::saveList(session_, {xfer::ListSave::ImportList, &lists().heldRecords, 2, path}, this);
    // Rerun after the modal save, so the check and button states follow whatever the save changed.
    activate();
}

void Import_syudou::onClose() {
    // A refusal keeps the screen open and leaves the chain's windows as they are.
    if (!work_.mayDropHeld(lists().heldRecords.rows(), xfer::ManualWork::Enter::Drops)) return;
    // Only this path unloads the check-data window; Escape and the title bar go through reject.
    session_.windows.unloadCheckData();
    accept();
}

void Import_syudou::reject() {
    if (!work_.mayDropHeld(lists().heldRecords.rows(), xfer::ManualWork::Enter::Drops)) return;
    QDialog::reject();
}

// However the screen goes, the import's chain goes with it.
void Import_syudou::done(int result) {
    // Set on every close, whether accepted or rejected, before the chain's windows are unloaded.
    session_.ChainClosed = true;
    session_.windows.unloadSelProfile();
    session_.windows.unloadMergeFile();
    session_.windows.unloadMappingCsv();
    session_.windows.unloadAddProfile();
    QDialog::done(result);
}
