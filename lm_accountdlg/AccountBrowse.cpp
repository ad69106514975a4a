// The account tree window: its frame, toolbar and tree, loading, the node click and in-place renames.
#include "lm_accountdlg/AccountBrowse.h"

#include "lm_accountdlg/AccountAdd.h"
#include "lm_accountdlg/FolderAdd.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "windowparts/NameBox.h"
#include "windowparts/NodeMove.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace accountdlg {
namespace {

using treewindow::kFolderValue;
using treewindow::kRootKey;
const QString kAccountImage = u"account"_s;
const QColor kAccountColor(0, 80, 0);

// QPointer clears itself when the window is destroyed, so current() returns nullptr once no window
// exists.
QPointer<AccountBrowse>& openWindow() {
    static QPointer<AccountBrowse> window;
    return window;
}

}  // namespace

AccountBrowse::AccountBrowse() {
    setObjectName(u"AccountBrowse"_s);
    setWindowTitle(u"アカウント一覧"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    setSizeGripEnabled(true);
    buildToolBar();

    // The tree is created after the toolbar. Its event filter sends F2 to eventFilter, and its two
    // signals drive button states and in-place renames.
    accountTree = forms::named(new tree::TreeView(this), u"accountTree"_s);
    accountTree->setImage(u"root"_s, style()->standardIcon(QStyle::SP_ComputerIcon));
    accountTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    accountTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    accountTree->setImage(kAccountImage, style()->standardIcon(QStyle::SP_FileIcon));
    accountTree->installEventFilter(this);
    connect(accountTree, &tree::TreeView::nodeClicked, this, &AccountBrowse::nodeClick);
    connect(accountTree, &tree::TreeView::labelEdited, this, &AccountBrowse::onLabelEdited);
    drag_ = treewindow::attachNodeMoves(this, accountTree, conn, {u"ACCOUNT"_s, u"P_ACCOUNT_NO"_s, u"ACCOUNT_NO"_s});
    treewindow::installKeyRule(this, accountTree);
    resize(forms::twipsToPixels(6000), forms::twipsToPixels(6000));
    // The window registers itself as the one current() returns.
    openWindow() = this;
}

AccountBrowse::~AccountBrowse() = default;

AccountBrowse* AccountBrowse::current() { return openWindow(); }

void AccountBrowse::showAccountForm(const QString& connStr) {
    // The string is kept in a member because InitAccountTree opens the connection from it.
    connectionString = connStr;
    InitAccountTree();
    // No node is selected after loading, so only close is enabled until a node is clicked.
    disableCommands();
    forms::execModal(this);
    // The connection is closed once the modal run ends, whichever way the window was closed.
    conn.close();
}

void AccountBrowse::buildToolBar() {
    static constexpr treewindow::ToolButton buttons[] = {
        {u"addf", u"newFolderButton", u"追加", QStyle::SP_FileDialogNewFolder, false},
        {u"updatef", u"renameFolderButton", u"修正", QStyle::SP_DirIcon, false},
        {u"delf", u"deleteFolderButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"add", u"newAccountButton", u"追加", QStyle::SP_FileIcon, false},
        {u"update", u"changeAccountButton", u"修正", QStyle::SP_FileDialogDetailedView, false},
        {u"copy", u"copyAccountButton", u"複写", QStyle::SP_FileLinkIcon, false},
        {u"del", u"deleteAccountButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"close", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    // Each toolbar click passes its key to buttonClick, run inside forms::runReported.
    toolBar = treewindow::makeToolBar(
        this, buttons, [this](const QString& key) { forms::runReported(this, [&] { buttonClick(key); }); });
}

QAction* AccountBrowse::button(const QString& key) const { return treewindow::toolButton(toolBar, key); }

Sign& AccountBrowse::sign() {
    // The window is created on first use, parented to this window and then reused. Its text
    // therefore carries over between editor runs unless openEditor replaces it.
    if (!sign_) sign_ = new Sign(this);
    return *sign_;
}

void AccountBrowse::enableButtons(const QString& pattern) {
    treewindow::enableButtons(toolBar, treewindow::commandKeys(), pattern);
}

void AccountBrowse::enableRootCommands() { enableButtons(u"1001000"_s); }

void AccountBrowse::disableCommands() {
    treewindow::disableCommands(toolBar);
    accountTree->selectNode(nullptr);
}

void AccountBrowse::InitAccountTree() {
    try {
        conn.open(connectionString);
    } catch (const std::exception&) {
        // Nothing to show but the root; each command then reports the closed connection.
    }
    // Painting is suspended while all nodes are rebuilt and resumed at the end.
    accountTree->setUpdatesEnabled(false);
    accountTree->clearNodes();
    addedNode = treewindow::addRootNode(accountTree, u"ｱｶｳﾝﾄ"_s, u"root"_s, u"root"_s);
    // addFolderNode and addAccountNode overwrite addedNode while loading, so the root is kept here
    // for setFirstVisible.
    tree::Node* root = addedNode;
    // Rows whose P_ACCOUNT_NO is 0 hang under the root. With a closed connection, only the root is
    // shown.
    if (conn.isOpen()) LoadAccountChildren(0);
    accountTree->setUpdatesEnabled(true);
    accountTree->setFirstVisible(root);
}

// Loading is depth-first: each row's node is added under its parent's key, then that row's own
// children are loaded. For example, folder 3 at the top and account 5 in it: children(0) gives 3,
// which is added under "0"; children(3) then gives 5, which is added under "3".
void AccountBrowse::LoadAccountChildren(int parent) {
    try {
        for (const accountstore::Node& row : accountstore::children(conn, parent)) {
            const QString parentKey = QString::number(row.parent);
            tree::Node* n = nullptr;
            if (row.kind == u"F"_s) n = addFolderNode(parentKey, row.no, row.name);
            else if (row.kind == u"A"_s) n = addAccountNode(parentKey, row.no, row.name);
            // A row without a node (another kind, or a key taken already by a loop of parents) is not followed.
            if (n) LoadAccountChildren(row.no);
        }
    } catch (const std::exception& e) {
        // This level stays incomplete; the levels above go on with their next rows.
        forms::msgBox(this, QString::fromUtf8(e.what()));
    }
}

// Returns nullptr when the parent node is missing or addNode gives no node. Otherwise the folder's
// value is set to kFolderValue, which nodeClick uses to tell a folder from an account.
tree::Node* AccountBrowse::addFolderNode(const QString& parentKey, int no, const QString& name) {
    tree::Node* up = accountTree->node(parentKey);
    if (!up) return nullptr;
    tree::Node* n = accountTree->addNode(up, QString::number(no), name, u"close"_s, u"open"_s);
    if (!n) return nullptr;
    tree::TreeView::setValue(n, kFolderValue);
    accountTree->setLook(n, 10, false, treewindow::kNodeColor);
    up->setExpanded(true);
    addedNode = n;
    return n;
}

tree::Node* AccountBrowse::addAccountNode(const QString& parentKey, int no, const QString& name) {
    // As for folders, a missing parent or a rejected key gives nullptr, and the caller then stops
    // descending.
    tree::Node* up = accountTree->node(parentKey);
    if (!up) return nullptr;
    tree::Node* n = accountTree->addNode(up, QString::number(no), name, kAccountImage);
    if (!n) return nullptr;
    // Any value but the folders' "0": an account takes no drop.
    tree::TreeView::setValue(n, QString::number(no));
    accountTree->setLook(n, 10, false, kAccountColor);
    up->setExpanded(true);
    addedNode = n;
    return n;
}

// Patterns have one character for each of the first seven buttons: addf updatef delf add update
// copy del. For example, "0000111" for an account enables update, copy and del, and "1111000" for
// a folder enables both folder commands and new account.
void AccountBrowse::nodeClick(tree::Node* n) {
    if (!n) return;
    selectedKey = tree::TreeView::key(n);
    // The root takes "1001000": a new folder or a new account only.
    if (selectedKey == kRootKey) enableRootCommands();
    else if (tree::TreeView::value(n) != kFolderValue) enableButtons(u"0000111"_s);
    else enableButtons(u"1111000"_s);
}

void AccountBrowse::onLabelEdited(tree::Node* n, const QString& newText, bool* cancel) {
    try {
        // The root has no row: its new text lasts until the window opens again.
        accountstore::rename(conn, tree::TreeView::key(n).toInt(), newText);
    } catch (const std::exception& e) {
        *cancel = true;
        forms::reportFailure(this, e);
    }
}

bool AccountBrowse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == accountTree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && accountTree->selectedNode()) {
        // The in-place edit is limited to the size of the NAME column. The key is consumed so
        // nothing else handles this F2.
        accountTree->startLabelEdit(accountTree->selectedNode(), treewindow::columnSize(conn, u"ACCOUNT"_s, u"NAME"_s));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AccountBrowse::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The toolbar and tree are laid out again after the base class has applied the new size.
    treewindow::layOut(this, toolBar, accountTree);
}

}  // namespace accountdlg
