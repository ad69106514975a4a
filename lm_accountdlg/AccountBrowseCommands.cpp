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
    if (key == u"addf"_s) openFolderDialog(u"1"_s, u"アカウントフォルダの追加"_s);
    else if (key == u"updatef"_s) openFolderDialog(u"2"_s, u"アカウントフォルダの修正"_s);
    else if (key == u"delf"_s) deleteNode();
    else if (key == u"add"_s) openEditor(u"5"_s, u"アカウント追加"_s);
    else if (key == u"update"_s) openEditor(u"6"_s, u"アカウント修正"_s);
    else if (key == u"copy"_s) openEditor(u"9"_s, u"アカウント複写"_s);
    else if (key == u"del"_s) deleteNode();
    else if (key == u"close"_s) reject();
}

void AccountBrowse::openFolderDialog(const QString& mode, const QString& caption) {
    basAU = mode;
    FolderAdd dialog(*this);
    dialog.setWindowTitle(caption);
    if (mode == u"2"_s) {
        if (tree::Node* n = accountTree->node(basNodeKey)) dialog.nameEdit->setText(tree::TreeView::text(n));
    }
    forms::execModal(&dialog);
}

void AccountBrowse::openEditor(const QString& mode, const QString& caption) {
    basAU = mode;
    AccountAdd editor(*this);
    if (mode == u"5"_s) {
        editor.smtpPortEdit->setText(u"25"_s);
        editor.popPortEdit->setText(u"110"_s);
        sign().signatureEdit->clear();
    } else {
        basCopyRs = accountstore::account(basTable, basNodeKey.toInt());
        FillAccountEditor(editor);
    }
    editor.setWindowTitle(caption);
    forms::execModal(&editor);
}

void AccountBrowse::FillAccountEditor(AccountAdd& editor) {
    if (!basCopyRs) return;
    const accountstore::Account& a = *basCopyRs;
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

int AccountBrowse::newAccountParent() {
    if (basNodeKey == u"0"_s) return 0;
    tree::Node* n = accountTree->node(basNodeKey);
    tree::Node* up = n ? tree::TreeView::parentNode(n) : nullptr;
    int parent = up ? tree::TreeView::key(up).toInt() : 0;
    if (accountstore::kindOf(basTable, basNodeKey.toInt()) == u"F"_s) parent = basNodeKey.toInt();
    return parent;
}

void AccountBrowse::DeleteChild(const QString& P_ID) { accountstore::deleteTree(basTable, P_ID.toInt()); }

void AccountBrowse::deleteNode() {
    if (forms::msgBox(this, u"削除してもよろしいですか。"_s, forms::Buttons::OkCancel) != forms::Answer::Ok) return;
    // A folder goes with every row below it; an account has none.
    DeleteChild(basNodeKey);
    drag_->reset();
    accountTree->removeNode(accountTree->node(basNodeKey));
    basNodeKey.clear();
    enableAllButton();
}

}  // namespace accountdlg
