/*
 * Profile-choice dialog for a transfer. Its toolbar is built from the kCommands table, and every
 * action carries a Key property that toolbarClick uses to dispatch to a handler. The combobox
 * lists the profiles of the session's use type, with each profile number as item data. A selection
 * change writes CurrentProfileNo and CurrentAppId into the session and clears the merge file list
 * and the mapping rows. applyActivationRule runs on show and on reactivation: it enables the
 * commands that need a choice and closes the merge window's source reader. Add and alter go on to
 * the profile name window, run goes to the mapping screen, and close unloads the chain's windows.
 */
#include "lm_dataxfer/Sel_Profile.h"

#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/ProfileStore.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/ToolBarKeys.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using forms::named;
using namespace Qt::StringLiterals;

namespace {

// One toolbar entry; a null key marks a separator.
struct Command {
    const char16_t* key;
    const char16_t* caption;
    QStyle::StandardPixmap icon;
};
// Order here is toolbar order; the null row puts a separator between remove and run.
constexpr Command kCommands[] = {
    {u"add", u"追加", QStyle::SP_FileDialogNewFolder},
    {u"alter", u"修正", QStyle::SP_FileDialogDetailedView},
    {u"remove", u"削除", QStyle::SP_TrashIcon},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {u"run", u"実行", QStyle::SP_MediaPlay},
    {u"close", u"閉じる", QStyle::SP_DialogCloseButton},
};

}  // namespace

Sel_Profile::Sel_Profile(xfer::TransferSession& session)
    : session_(session),
      profileLabel_(named(new QLabel(u"プロファイル"_s), u"profileLabel"_s)),
      profileList_(named(new QComboBox, u"profileList"_s)),
      toolBar_(named(new QToolBar, u"toolBar"_s)) {
    setObjectName(u"Sel_Profile"_s);
    setWindowTitle(u"プロファイルの選択"_s);
    for (const Command& c : kCommands) {
        if (!c.key) {
            toolBar_->addSeparator();
            continue;
        }
        // The key names the action (for example "addButton") and becomes the Key property that
        // toolButton searches.
        const QString key = QString::fromUtf16(c.key);
        QAction* a = named(toolBar_->addAction(style()->standardIcon(c.icon), QString::fromUtf16(c.caption)),
                           key + u"Button"_s);
        a->setToolTip(a->text());
        a->setProperty("Key", key);
        // The key is captured by value, so each action keeps its own.
        connect(a, &QAction::triggered, this, [this, key] { toolbarClick(key); });
    }
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    forms::reachByKeyboard(toolBar_);
    profileList_->setEditable(false);
    profileList_->setMinimumContentsLength(30);

    auto* row = new QHBoxLayout;
    row->addWidget(profileLabel_);
    row->addWidget(profileList_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar_);
    layout->addLayout(row);
    layout->addStretch(1);

    // activated also fires when the same item is chosen again, so choosing it again still clears
    // the file list and the mapping rows.
    connect(profileList_, &QComboBox::currentIndexChanged, this, [this] { onSelectionChange(); });
    connect(profileList_, &QComboBox::activated, this, [this] { onSelectionChange(); });
    // Nothing is chosen at first, so alter, remove and run start disabled.
    enableProfileCommands(false);
}

QAction* Sel_Profile::toolButton(const QString& key) const {
    // Linear search over the actions; a separator has no Key property and never matches a command
    // key.
    for (QAction* a : toolBar_->actions())
        if (a->property("Key").toString() == key) return a;
    return nullptr;
}

void Sel_Profile::toolbarClick(const QString& key) {
    // Every handler runs inside forms::runReported, so an exception from the book is shown rather
    // than escaping the slot.
    forms::runReported(this, [&] {
        if (key == u"add") onAdd();
        else if (key == u"alter") onAlter();
        else if (key == u"remove") onDelete();
        else if (key == u"run") onRun();
        else if (key == u"close") onClose();
    });
}

void Sel_Profile::message(const QString& text) { forms::msgBox(this, text, forms::Buttons::Ok, forms::Icon::Exclamation); }

void Sel_Profile::populate_profile() {
    xfer::TransferSession& s = session_;
    // Blocked so that clearing and refilling the list does not run onSelectionChange, which would
    // reset the session's mapping.
    const QSignalBlocker quiet(profileList_);
    profileList_->clear();
    // A book whose profiles cannot be read lists none; add still works once it can be written.
    try {
        // Each item's data is the profile number, which onSelectionChange, onDelete and onRun read
        // back with toInt.
        for (const xfer::ProfileEntry& p : xfer::listProfiles(s.AddrConn, xfer::currentUseType(s)))
            profileList_->addItem(p.name, p.no);
    } catch (const db::Error& e) {
        message(u"プロファイルを読み込めませんでした。\n"_s + e.message());
    }
    // No profile is chosen after a refill, so applyActivationRule disables alter, remove and run.
    profileList_->setCurrentIndex(-1);
    applyActivationRule();
}

void Sel_Profile::populate_mapping_table() {
    xfer::TransferSession& s = session_;
    const std::vector<xfer::StoredMapping> stored = xfer::readStoredMapping(s.AddrConn, s.CurrentProfileNo);
    // A profile with no stored mapping leaves the grid as it is and shows no message.
    if (stored.empty()) return;
    // An empty message means loadExportMapping accepted every stored row.
    const QString refused = xfer::refusedMappingMessage(xfer::loadExportMapping(s.mapping, stored));
    // The grid is redrawn before any refusal is shown.
    session_.windows.mappingCsv()->showMapping();
    if (!refused.isEmpty()) message(refused);
}

void Sel_Profile::enableProfileCommands(bool on) {
    // Add and close stay enabled whatever is chosen.
    for (const char16_t* key : {u"alter", u"remove", u"run"})
        if (QAction* a = toolButton(QString::fromUtf16(key))) a->setEnabled(on);
}

void Sel_Profile::applyActivationRule() {
    enableProfileCommands(profileList_->currentIndex() >= 0);
    // Applies only when the merge file window is loaded.
    if (session_.windows.mergeFileLoaded()) {
        session_.windows.mergeFile()->sourceReader().close();
        // Back on the mapping screen, the records cannot be stepped through until the source is opened again.
        session_.mapping.nextRecEnabled = session_.mapping.previousRecEnabled = false;
    }
}

void Sel_Profile::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Runs only when this window becomes active, not when it loses focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) applyActivationRule();
}

void Sel_Profile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    applyActivationRule();
}

void Sel_Profile::reject() {
    // Escape and the title bar's close are the close command.
    onClose();
}

void Sel_Profile::onSelectionChange() {
    xfer::TransferSession& s = session_;
    const int index = profileList_->currentIndex();
    enableProfileCommands(index >= 0);
    if (index >= 0) {
        // If reading the app id fails, the message is shown and CurrentAppId keeps its previous
        // value.
        s.CurrentProfileNo = profileList_->itemData(index).toInt();
        try {
            s.CurrentAppId = xfer::profileAppId(s.AddrConn, s.CurrentProfileNo);
        } catch (const db::Error& e) {
            message(u"プロファイルを読み込めませんでした。\n"_s + e.message());
        }
        // Every field row starts as not in use for the new profile.
        for (xfer::FieldRow& f : s.mapping.VS_Fields) f.inUse = u"0"_s;
    }
    // Runs for index -1 as well: any change of choice clears the merge file list and the mapping
    // rows.
    session_.windows.mergeFile()->clearFileList();
    s.mapping.rows.clear();
    if (session_.windows.mappingCsvLoaded()) session_.windows.mappingCsv()->showMapping();
}

void Sel_Profile::showProfileName(bool adding) {
    Add_Profile* name = session_.windows.addProfile();
    // IS_ADD tells the name window whether to add or alter; for alter it is filled with the chosen
    // name and the current app id.
    name->IS_ADD = adding;
    name->setWindowTitle(adding ? u"プロファイルの追加"_s : u"プロファイルの修正"_s);
    if (!adding) name->setProfile(profileList_->currentText(), session_.CurrentAppId);
    session_.windows.turnTo(this, name);
}

void Sel_Profile::onAdd() { showProfileName(true); }

void Sel_Profile::onAlter() { showProfileName(false); }

void Sel_Profile::onDelete() {
    const int index = profileList_->currentIndex();
    // The toolbar disables remove without a choice, but a call through toolbarClick still reaches
    // here.
    if (index < 0) {
        message(u"プロファイルを選択してください。"_s);
        return;
    }
    if (forms::msgBox(this, u"ファイルを削除します、よろしいですか。"_s, forms::Buttons::OkCancel, forms::Icon::Exclamation) !=
        forms::Answer::Ok)
        return;
    // If the delete throws, runReported reports it and the list keeps the item.
    xfer::deleteProfile(session_.AddrConn, profileList_->itemData(index).toInt());
    {
        // Signals are blocked during removal, so the command state is set explicitly by
        // applyActivationRule afterwards.
        const QSignalBlocker quiet(profileList_);
        profileList_->removeItem(index);
        profileList_->setCurrentIndex(-1);
    }
    applyActivationRule();
}

void Sel_Profile::onRun() {
    xfer::TransferSession& s = session_;
    // For an export, the stored mapping is loaded before the chosen index is checked.
    if (s.IsExport) populate_mapping_table();
    const int index = profileList_->currentIndex();
    if (index < 0) return;
    s.CurrentProfileNo = profileList_->itemData(index).toInt();
    Mapping_csv* mapping = session_.windows.mappingCsv();
    // An import shows its stored mapping on the mapping screen itself.
    if (!s.IsExport) mapping->showStoredMapping();
    session_.windows.turnTo(this, mapping);
    // The profile windows are unloaded once the mapping screen has been reached.
    session_.windows.unloadProfilesAtEnd();
}

void Sel_Profile::onClose() {
    // The mapping screen goes too: a grid that back left on it, not stored, is asked about first.
    if (session_.windows.mappingCsvLoaded() && !session_.windows.mappingCsv()->mayDropHidden()) return;
    // Unloads this window, the merge file window and the mapping screen, in that order.
    session_.windows.unloadSelProfile();
    session_.windows.unloadMergeFile();
    session_.windows.unloadMappingCsv();
}
