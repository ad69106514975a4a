// The folder and condition tree of the main window: building it, choosing a node, moving nodes.
#include "lumaro/frmMain.h"

#include "addressbook/SelectionSql.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "windowparts/TreeDragDrop.h"

using namespace Qt::StringLiterals;

namespace {

// The root's key "0" is also the parent number of top-level folders, so LoadFolderChildren(0)
// finds the root as their parent node.
const QString kRootKey = u"0"_s;
// FOLDER rows point to their parent through P_FOLDER_NO. The same table description drives the
// query here and the row update in MoveNode.
const treedrag::TreeTable kFolderTable{u"FOLDER"_s, u"P_FOLDER_NO"_s, u"FOLDER_NO"_s};

}  // namespace

void frmMain::setNodeLook(tree::Node* n, bool isRoot) {
    tvTreeView->setLook(n, 10, false, isRoot ? QColor(200, 160, 50) : QColor(0, 80, 0));
}

void frmMain::InitTree() {
    tvTreeView->clearNodes();
    // The root gets value "0", as folders do. NodeClick therefore lists selection 0 for it and
    // tells it apart from folders only by its key.
    tree::Node* root = tvTreeView->addNode(nullptr, kRootKey, u"全ﾃﾞｰﾀ表示"_s, u"all"_s, u"all"_s);
    tree::TreeView::setValue(root, u"0"_s);
    setNodeLook(root, true);
    try {
        // A failure that escapes the load is reported. The root stays in place and is still
        // selected below.
        LoadFolderChildren(0);
    } catch (const std::exception&) {
        forms::msgBox(this, u"異常な状態が発生しました"_s);
    }
    tvTreeView->selectNode(root);
}

void frmMain::LoadFolderChildren(int parent) {
    // The table and column names are put into the text. The parent number is bound as a parameter
    // and is not spliced in.
    QString sql = u"SELECT * FROM %tablename WHERE %parentkey = %p_val ORDER BY %key"_s;
    sql.replace(u"%tablename"_s, kFolderTable.table)
        .replace(u"%parentkey"_s, kFolderTable.parentKey)
        .replace(u"%key"_s, kFolderTable.key)
        .replace(u"%p_val"_s, u"?"_s);
    try {
        // Depth first: each folder is added and its whole subtree is loaded before the next row of
        // this level. For example, FOLDER_NO 5 under parent 0 with SELECT_NO 0 becomes node "5"
        // under the root, with value "0" and the close/open images.
        for (db::Recordset rs = program::AddrConn->query(sql, {parent}); !rs.eof(); rs.moveNext()) {
            const int number = rs.value(u"FOLDER_NO"_s).toInt();
            const int selectNo = rs.value(u"SELECT_NO"_s).toInt();
            // The parent is found by key. When no node has that key, addNode gets a null parent.
            tree::Node* up = tvTreeView->node(QString::number(parent));
            const bool condition = selectNo != 0;
            tree::Node* n = tvTreeView->addNode(up, QString::number(number), rs.text(u"FOLDER_NAME"_s),
                                                condition ? u"cond"_s : u"close"_s, condition ? u"cond"_s : u"open"_s);
            // When addNode gives no node, its look is left alone, but its children are still
            // loaded below.
            if (n) {
                tree::TreeView::setValue(n, QString::number(selectNo));
                setNodeLook(n, false);
                if (up) up->setExpanded(true);
            }
            LoadFolderChildren(number);
        }
    } catch (const db::Error&) {
        // This level stops; the level above goes on with its next row.
    }
}

void frmMain::AddTreeNode(bool isCondition, int parent, int number, const QString& title, int selectNo) {
    tree::Node* up = tvTreeView->node(QString::number(parent));
    tree::Node* n = tvTreeView->addNode(up, QString::number(number), title, isCondition ? u"cond"_s : u"close"_s,
                                        isCondition ? u"cond"_s : u"open"_s);
    if (!n) return;
    // A folder's value is "0" and a condition's value is its set number, as when loading.
    // NodeClick chooses the menu by this value.
    tree::TreeView::setValue(n, isCondition ? QString::number(selectNo) : u"0"_s);
    setNodeLook(n, false);
    if (up) up->setExpanded(true);
    // Unlike nodes loaded from the table, a new node is also opened itself, as well as its parent.
    n->setExpanded(true);
}

void frmMain::UpdateTreeNode(int number, const QString& title) {
    if (tree::Node* n = tvTreeView->node(QString::number(number))) tree::TreeView::setText(n, title);
}

void frmMain::RemoveTreeNode(int number) {
    if (tree::Node* n = tvTreeView->node(QString::number(number))) tvTreeView->removeNode(n);
}

void frmMain::NodeClick(tree::Node* node) {
    if (!node) return;
    // A condition set that cannot be listed is reported; the list and the selection stay as they were.
    runGuarded([&] { showSelection(tree::TreeView::value(node).toInt()); });
    // The menu is chosen by key "0" for the root, by value "0" for a folder, and by any other
    // value for a condition.
    if (tree::TreeView::key(node).toInt() == 0) SetMenuForRoot();
    else if (tree::TreeView::value(node) == u"0"_s) SetMenuForFolder();
    else SetMenuForCondition();
}

void frmMain::showSelection(int selectNo) {
    db.RecordSource = basCommon::MakeListSql(*program::AddrConn, selectNo, 0, false);
    RefreshList();
    // SelectedCond changes only after RefreshList returns. When listing throws, the remembered
    // selection keeps its old number.
    SelectedCond = selectNo;
}

void frmMain::MoveNode(tree::Node* dragged, tree::Node* target) {
    // The checks run in order: a condition target is ignored, then a drop into the dragged node's
    // own subtree is refused with a message, then a dragged root is ignored.
    if (tree::TreeView::value(target) != u"0"_s) return;  // only the root and folders take a drop
    if (tree::TreeView::key(target) != kRootKey && treedrag::isOwnSubtree(dragged, target, kRootKey)) {
        forms::msgBox(this, u"この場所への移動はできません"_s);
        return;
    }
    if (tree::TreeView::key(dragged) == kRootKey) return;
    {
        // The connection lives only for this block, so it is closed before the tree changes.
        db::Connection c(db.ConnectionString);
        treedrag::moveNodeRow(c, kFolderTable, tree::TreeView::key(target).toLongLong(),
                              tree::TreeView::key(dragged).toLongLong());
    }
    // The tree node moves only after moveNodeRow has returned.
    tvTreeView->moveNode(dragged, target);
}
