// The folder and condition commands: folderClass does the work, the tree follows.
#include "lumaro/frmMain.h"

#include "lm_condedit/folderClass.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One object per command, on the open book.
folderClass foldersOf(const QString& connectionString) {
    folderClass f;
    f.CONNECT_STRING = connectionString;
    return f;
}

}  // namespace

// Turns the chosen node's key into the folder number the commands below work on, or -1 when no
// node is chosen; every caller returns at once on a negative key. A key that is not a number reads
// as 0, the root's key.
int frmMain::selectedKey() const {
    const tree::Node* n = tvTreeView->selectedNode();
    return n ? tree::TreeView::key(n).toInt() : -1;
}

void frmMain::mnuEditMakeFolder_Click() {
    const int key = selectedKey();
    if (key < 0) return;
    folderClass folders = foldersOf(db.ConnectionString);
    folders.CreateFolder(key);
    // An empty FINAL_TITLE means the call produced no folder, so the tree is left alone; otherwise
    // the new node goes under the chosen key with FINAL_NO as its number, and false marks it as a
    // folder rather than a condition set.
    if (!folders.FINAL_TITLE.isEmpty()) AddTreeNode(false, key, folders.FINAL_NO, folders.FINAL_TITLE, 0);
}

void frmMain::mnuEditUpdateFolder_Click() {
    const int key = selectedKey();
    if (key < 0) return;
    folderClass folders = foldersOf(db.ConnectionString);
    folders.UpdateFolder(key);
    // Same rule as creation: only a non-empty FINAL_TITLE renames the node, and nothing else in
    // the tree changes.
    if (!folders.FINAL_TITLE.isEmpty()) UpdateTreeNode(key, folders.FINAL_TITLE);
}

void frmMain::mnuEditDeleteFolder_Click() {
    const int key = selectedKey();
    if (key < 0) return;
    if (forms::msgBox(this,
                      u"指定のフォルダを削除します。もし下階層にフォルダまたは抽出条件が存在する場合は、"
                      u"それらもすべて削除されます"_s,
                      forms::Buttons::YesNo, forms::Icon::Question) != forms::Answer::Yes)
        return;
    folderClass folders = foldersOf(db.ConnectionString);
    folders.DeleteFolder(key);
    // The removed node cannot stay selected, so the selection and the enabled commands fall back
    // to the root, key "0".
    RemoveTreeNode(key);
    tvTreeView->selectNode(tvTreeView->node(u"0"_s));
    SetMenuForRoot();
}

void frmMain::mnuEditAddSelectCond_Click() {
    // Any failure of this command, no node chosen included, gets the one message.
    const QString failed = u"フォルダが選択されていません"_s;
    const tree::Node* n = tvTreeView->selectedNode();
    if (!n) {
        forms::msgBox(this, failed);
        return;
    }
    try {
        const int key = tree::TreeView::key(n).toInt();
        // The root and folders carry the value "0", and a condition set carries its selection
        // number. Under a folder the condition becomes a new child node; on a condition set its
        // existing node is only renamed.
        const bool underFolder = tree::TreeView::value(n) == u"0"_s;  // the root or a folder
        folderClass folders = foldersOf(db.ConnectionString);
        folders.SetCond(key);
        if (folders.FINAL_TITLE.isEmpty()) return;
        if (underFolder)
            AddTreeNode(true, key, folders.FINAL_NO, folders.FINAL_TITLE, folders.SELECT_NO);
        else
            UpdateTreeNode(key, folders.FINAL_TITLE);
    } catch (const std::exception&) {
        forms::msgBox(this, failed);
    }
}

// Deletes the chosen condition set after a yes, as its menu caption says.
void frmMain::mnuEditUpdateSelectCond_Click() {
    const int key = selectedKey();
    if (key < 0) return;
    if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::YesNo, forms::Icon::Question) !=
        forms::Answer::Yes)
        return;
    folderClass folders = foldersOf(db.ConnectionString);
    folders.DeleteCond(key);
    RemoveTreeNode(key);
    tvTreeView->selectNode(tvTreeView->node(u"0"_s));
    // The grid goes back to selection 0, the root's, because the rows it showed may have come from
    // the deleted condition.
    showSelection(0);
    SetMenuForRoot();
}
