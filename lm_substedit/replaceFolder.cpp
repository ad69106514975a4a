/*
 * Folder name dialog for new and renamed folders: the constructor builds the name box and limits
 * the edit to the REPLACE.TITLE column. When renaming a clicked node, it shows that node's
 * caption. OK checks the name, writes through the list's store and updates the list's tree; a
 * thrown failure is reported and the dialog stays open.
 */
#include "lm_substedit/replaceFolder.h"

#include "lm_substedit/replaceForm.h"
#include "platform/forms/MessageBox.h"
#include "windowparts/ConditionChecks.h"
#include "windowparts/NameBox.h"
#include "windowparts/SubstFailure.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

replaceFolder::replaceFolder(replaceForm& list) : QDialog(&list), list_(list) {
    setObjectName(u"replaceFolder"_s);
    setWindowTitle(u"置換フォルダの作成"_s);
    const treewindow::NameBox box = treewindow::buildNameBox(this, u"フォルダ名"_s, 5550, 1245);
    nameLabel = box.nameLabel;
    nameEdit = box.nameEdit;
    okButton = box.okButton;
    cancelButton = box.cancelButton;
    treewindow::limitToColumn(nameEdit, list_.conn, u"REPLACE"_s, u"TITLE"_s);
    connect(okButton, &QPushButton::clicked, this, &replaceFolder::onOk);

    if (list_.mode == replaceForm::Mode::RenameFolder && list_.clickedNode)
        nameEdit->setText(tree::TreeView::text(list_.clickedNode));
}

void replaceFolder::onOk() {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, u"フォルダが必須です。"_s);
        nameEdit->setFocus();
        return;
    }
    // Length is counted by characterCount, not by QString::length.
    if (conditionchecks::characterCount(name) > ReplaceStore::kMaxTitle) {
        forms::msgBox(this, u"タイトルが文字列長すぎます"_s);
        return;
    }
    try {
        // In any other mode nothing is written, yet the dialog is still accepted.
        if (list_.mode == replaceForm::Mode::NewFolder) {
            // The new folder's parent is the selected key read as a number; the returned number
            // becomes the node's key.
            const int no = list_.store.createFolder(list_.selectedKey.toInt(), name);
            list_.addFolderNode(list_.selectedKey, no, name);
        } else if (list_.mode == replaceForm::Mode::RenameFolder) {
            // The row first: a rename that fails leaves the caption as stored.
            list_.store.renameFolder(list_.selectedKey.toInt(), name);
            // When no node has that key, only the stored row changes.
            if (tree::Node* n = list_.definitionTree->node(list_.selectedKey))
                tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        substedit::reportFailure(this, e);
        return;
    }
    accept();
}
