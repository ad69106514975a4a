// The toolbar commands of the account tree window and what the dialogs ask of it.
#include "lm_accountdlg/AccountBrowse.h"

#include "lm_accountdlg/AccountAdd.h"
#include "lm_accountdlg/FolderAdd.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "windowparts/TreeDragDrop.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace accountdlg {

void AccountBrowse::buttonClick(const QString& key) {
    // Both delete buttons share deleteNode, since deleteTree removes a folder's subtree as well as
    // a single account. close rejects, which ends the modal run in showAccountForm.
    if (key == u"addf"_s) openFolderDialog(Mode::NewFolder, u"アカウントフォルダの追加"_s);
    else if (key == u"updatef"_s) openFolderDialog(Mode::RenameFolder, u"アカウントフォルダの修正"_s);
    else if (key == u"delf"_s) deleteNode();
    else if (key == u"add"_s) openEditor(Mode::NewAccount, u"アカウント追加"_s);
    else if (key == u"update"_s) openEditor(Mode::UpdateAccount, u"アカウント修正"_s);
    else if (key == u"copy"_s) openEditor(Mode::CopyAccount, u"アカウント複写"_s);
    else if (key == u"del"_s) deleteNode();
    else if (key == u"close"_s) reject();
}

void AccountBrowse::openFolderDialog(Mode folderMode, const QString& caption) {
    // mode is set before the dialog opens because FolderAdd::onOk reads it to choose insert or
    // rename.
    mode = folderMode;
    FolderAdd dialog(*this);
    dialog.setWindowTitle(caption);
    if (mode == Mode::RenameFolder) {
        // For a rename, the box starts with the node's current label.
        if (tree::Node* n = accountTree->node(selectedKey)) dialog.nameEdit->setText(tree::TreeView::text(n));
    }
    forms::execModal(&dialog);
}

void AccountBrowse::openEditor(Mode editorMode, const QString& caption) {
    mode = editorMode;
    AccountAdd editor(*this);
    // A new account gets ports 25 and 110 and an empty signature, because the shared signature
    // window still holds the last account's text.
    if (mode == Mode::NewAccount) {
        editor.smtpPortEdit->setText(u"25"_s);
        editor.popPortEdit->setText(u"110"_s);
        sign().signatureEdit->clear();
    } else {
        // selectedAccount is nullopt when the clicked key has no row. FillAccountEditor then
        // leaves every box empty.
        selectedAccount = accountstore::account(conn, selectedKey.toInt());
        FillAccountEditor(editor);
    }
    editor.setWindowTitle(caption);
    forms::execModal(&editor);
}

void AccountBrowse::FillAccountEditor(AccountAdd& editor) {
    if (!selectedAccount) return;
    const accountstore::Account& a = *selectedAccount;
    const std::pair<const QString&, QLineEdit*> boxes[] = {
        {a.name, editor.accountNameEdit},     {a.sender, editor.senderNameEdit},
        {a.mailAddress, editor.senderAddressEdit}, {a.smtpHost, editor.smtpHostEdit},
        {a.smtpPort, editor.smtpPortEdit},    {a.popHost, editor.popHostEdit},
        {a.popPort, editor.popPortEdit},      {a.userId, editor.userIdEdit},
        {a.officeName, editor.officeNameEdit}, {a.officeSection, editor.officeSectionEdit},
        {a.telNumber, editor.telNumberEdit},  {a.faxNumber, editor.faxNumberEdit},
        {a.address1, editor.address1Edit},    {a.address2, editor.address2Edit},
        {a.handy, editor.handyEdit}};
    for (const auto& [value, box] : boxes)
        if (!value.isEmpty()) box->setText(value);
    editor.showStoredPassword(a.hasPassword);
    sign().signatureEdit->setPlainText(a.textSig);
}

// For example, with account 5 in folder 3 selected, the node's parent gives 3, and kind 'A' keeps
// it. With folder 3 selected, the node's parent is the root (0), but kind 'F' makes 3 the parent.
int AccountBrowse::newAccountParent() {
    if (selectedKey == u"0"_s) return 0;
    tree::Node* n = accountTree->node(selectedKey);
    tree::Node* up = n ? tree::TreeView::parentNode(n) : nullptr;
    int parent = up ? tree::TreeView::key(up).toInt() : 0;
    if (accountstore::kindOf(conn, selectedKey.toInt()) == u"F"_s) parent = selectedKey.toInt();
    return parent;
}

void AccountBrowse::DeleteChild(const QString& P_ID) { accountstore::deleteTree(conn, P_ID.toInt()); }

void AccountBrowse::deleteNode() {
    // Anything but OK leaves both the rows and the tree unchanged.
    if (forms::msgBox(this, u"削除してもよろしいですか。"_s, forms::Buttons::OkCancel) != forms::Answer::Ok) return;
    // A folder goes with every row below it; an account has none.
    DeleteChild(selectedKey);
    // The rows go first. If the delete throws, the tree, the drag state and the selection are left
    // as they were.
    drag_->reset();
    accountTree->removeNode(accountTree->node(selectedKey));
    selectedKey.clear();
    // With no node selected, only close stays enabled.
    disableCommands();
}

}  // namespace accountdlg
