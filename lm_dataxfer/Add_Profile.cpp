/*
 * Builds and drives the profile-name step of the transfer chain: a name box held to the
 * PROFILE.NAME column, a two-item application list, and back, next and cancel buttons. Next checks
 * both fields, stores the profile (a new one when IS_ADD, otherwise the session's current one),
 * records the application in the session and turns to the mapping screen. Back turns to the
 * profile chooser. Every close goes through reject, which has the session's windows unload this
 * window. The neighbouring windows are reached only through session_.windows.
 */
#include "lm_dataxfer/Add_Profile.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/ProfileStore.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"
#include "platform/forms/EnterKeys.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "windowparts/NameBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using forms::named;
using namespace Qt::StringLiterals;

Add_Profile::Add_Profile(xfer::TransferSession& session)
    : session_(session),
      profileLabel_(named(new QLabel(u"プロファイル"_s), u"profileLabel"_s)),
      appLabel_(named(new QLabel(u"アプリケーション"_s), u"appLabel"_s)),
      profileNameEdit_(named(new QLineEdit, u"profileNameEdit"_s)),
      appNameCombo_(named(new QComboBox, u"appNameCombo"_s)),
      previousButton_(named(new QPushButton(u"<<前へ(&P)"_s), u"previousButton"_s)),
      nextButton_(named(new QPushButton(u"次へ>>(&N)"_s), u"nextButton"_s)),
      cancelButton_(named(new QPushButton(u"キャンセル(&C)"_s), u"cancelButton"_s)) {
    setObjectName(u"Add_Profile"_s);
    setWindowTitle(u"プロファイルの追加"_s);
    treewindow::limitToColumn(profileNameEdit_, session_.AddrConn, u"PROFILE"_s, u"NAME"_s);
    appNameCombo_->setEditable(false);
    // Index 0 selects the first type, so an add never starts with the list blank.
    appNameCombo_->addItems({xfer::kAppIdText, xfer::kAppIdWorkbook});
    appNameCombo_->setCurrentIndex(0);

    auto* fields = new QGridLayout;
    fields->addWidget(profileLabel_, 0, 0);
    fields->addWidget(profileNameEdit_, 0, 1);
    fields->addWidget(appLabel_, 1, 0);
    fields->addWidget(appNameCombo_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(previousButton_);
    buttons->addWidget(nextButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(420, 150);
    // Enter in the name box is next; in the application list it only ends the choice.
    nextButton_->setDefault(true);
    previousButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    forms::keepEnterInLists(this);

    connect(nextButton_, &QPushButton::clicked, this, &Add_Profile::onNext);
    connect(previousButton_, &QPushButton::clicked, this, &Add_Profile::onPrevious);
    connect(cancelButton_, &QPushButton::clicked, this, &Add_Profile::reject);
}

void Add_Profile::setProfile(const QString& name, const QString& appId) {
    profileNameEdit_->setText(name);
    // findText gives -1 for an appId that is neither listed type; the list is then left with no
    // selection, and onNext stops with its select-an-application message because currentText is
    // empty.
    appNameCombo_->setCurrentIndex(appNameCombo_->findText(appId));
}

void Add_Profile::message(const QString& text) { forms::msgBox(this, text, forms::Buttons::Ok, forms::Icon::Exclamation); }

// QDialog::reject is not called: unloadAddProfile hides this window, queues it for deletion and
// also unloads the profile chooser, so the chain has nothing left to show.
void Add_Profile::reject() {
    // Cancel, Escape and the title bar's close all end the transfer.
    session_.windows.unloadAddProfile();
}

void Add_Profile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown again after back, the window would give the focus back to <<前へ: the name typed next would
    // go nowhere and Enter would go back again.
    profileNameEdit_->setFocus();
}

// Back stores nothing; the typed name stays in the box if this window is shown again.
void Add_Profile::onPrevious() { session_.windows.turnTo(this, session_.windows.selProfile()); }

// False when the profile could not be stored: the mapping screen then does not open for it.
bool Add_Profile::saveProfile() {
    xfer::TransferSession& s = session_;
    const QString name = profileNameEdit_->text();
    const QString appId = appNameCombo_->currentText();
    try {
        // An alter only rewrites the current profile's row and returns at once, so its mapping
        // rows and the merge window's file list are kept.
        if (!IS_ADD) {
            xfer::alterProfile(s.AddrConn, s.CurrentProfileNo, name, appId);
            return true;
        }
        // A new profile starts with no field in use; addProfile's number becomes CurrentProfileNo
        // for the mapping screen that follows.
        for (xfer::FieldRow& f : s.mapping.VS_Fields) f.inUse = u"0"_s;
        xfer::reopen_db_connection(s, s.AddrConnString);
        s.CurrentProfileNo = xfer::addProfile(s.AddrConn, name, appId, xfer::currentUseType(s));
    } catch (const db::Error& e) {
        message(u"プロファイルを保存できませんでした。\n"_s + e.message());
        return false;
    }
    // Reached only after an add: the previous profile's mapping rows and the merge window's file
    // list are dropped so the new profile starts empty. mergeFile() creates that window if it was
    // not loaded yet.
    s.mapping.rows.clear();
    session_.windows.mergeFile()->clearFileList();
    return true;
}

void Add_Profile::onNext() {
    if (profileNameEdit_->text().isEmpty()) {
        message(u"プロファイル名を入力してください。"_s);
        return;
    }
    if (appNameCombo_->currentText().isEmpty()) {
        message(u"アプリケーションを選択してください。"_s);
        return;
    }
    if (!saveProfile()) return;
    // The application is recorded only after the profile was stored, so a failed store leaves the
    // session's application unchanged.
    session_.CurrentAppId = appNameCombo_->currentText();
    Mapping_csv* mapping = session_.windows.mappingCsv();
    // A new profile gets a fresh mapping; an altered one reloads the mapping already stored for
    // it.
    if (IS_ADD) mapping->showMapping();
    else mapping->showStoredMapping();
    session_.windows.turnTo(this, mapping);
}
