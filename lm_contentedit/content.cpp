// The content library window: its frame, toolbar and tree, and the node click.
#include "lm_contentedit/content.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/contenthtml.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/wlmtool.h"
#include "lm_contentedit/wordtool.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"
#include "windowparts/NodeMove.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

using treewindow::kFolderValue;
using treewindow::kNodeColor;
using treewindow::kRootKey;

// The command buttons in toolbar order; close is never disabled.
const QStringList kCommandKeys{u"folder"_s, u"add"_s,  u"update"_s, u"copy"_s,   u"del"_s,
                               u"text"_s,   u"html"_s, u"doc"_s,    u"preview"_s};

// The single library window, held in a QPointer so that it reads nullptr once the window, deleted
// on close, is gone; open can then build a new one.
QPointer<content>& openWindow() {
    static QPointer<content> window;
    return window;
}

}  // namespace

content* content::open(const QString& connectionString, const QString& sqlString, const QString& cgiAddress,
                       QWidget* owner) {
    if (content* w = openWindow()) {  // one library at a time
        w->raise();
        w->activateWindow();
        return w;
    }
    auto* w = new content;
    w->connect_db_string = connectionString;
    w->content_sql_string = sqlString;
    w->thisHandle = owner;
    // If the connection cannot be opened, the half-built window is deleted and the error rethrown
    // before openWindow is set, so nothing is registered or shown.
    try {
        w->conn.open(connectionString);
    } catch (...) {
        delete w;
        throw;
    }
    w->CgiAddress = cgiAddress;
    // Registered before init_form and showing, so current() returns this window from here on.
    openWindow() = w;
    w->init_form();
    forms::showWindow(w, owner);
    return w;
}

content* content::current() { return openWindow(); }

content::content() {
    setObjectName(u"content"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"コンテンツ書庫"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    buildToolBar();

    contentTree = treewindow::makeTree(this, u"contentTree"_s, conn,
                                       {u"C_FOLDER"_s, u"P_C_FOLDER_NO"_s, u"C_FOLDER_NO"_s}, &drag_);
    contentTree->setImage(u"content"_s, style()->standardIcon(QStyle::SP_FileIcon));
    connect(contentTree, &tree::TreeView::nodeClicked, this, &content::nodeClick);
    // 9015 by 5235 twips is only the starting size; unlike the tool windows, this window stays
    // resizable.
    resize(forms::twipsToPixels(9015), forms::twipsToPixels(5235));
}

void content::buildToolBar() {
    static constexpr treewindow::ToolButton buttons[] = {
        {u"folder", u"newFolderButton", u"作成", QStyle::SP_FileDialogNewFolder, true},
        {u"add", u"newItemButton", u"作成", QStyle::SP_FileIcon, false},
        {u"update", u"renameButton", u"修正", QStyle::SP_FileDialogDetailedView, false},
        {u"copy", u"copyButton", u"複写", QStyle::SP_FileLinkIcon, false},
        {u"del", u"deleteButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"text", u"textButton", u"テキスト", QStyle::SP_FileDialogContentsView, false},
        {u"html", u"htmlButton", u"ＨＴＭＬ", QStyle::SP_DesktopIcon, false},
        {u"doc", u"docButton", u"文書", QStyle::SP_FileDialogInfoView, true},
        {u"preview", u"previewButton", u"プレビュ", QStyle::SP_FileDialogListView, true},
        {u"close", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    // Each press reaches buttonClick with the button's key, wrapped in forms::runReported.
    toolBar = treewindow::makeToolBar(
        this, buttons, [this](const QString& key) { forms::runReported(this, [&] { buttonClick(key); }); });
}

QAction* content::button(const QString& key) const { return treewindow::toolButton(toolBar, key); }

// Pattern characters follow kCommandKeys in toolbar order. For example, "111010000" lights folder,
// add, update and del and leaves copy and the four editor buttons off.
void content::enableButtons(const QString& pattern) {
    treewindow::enableButtons(toolBar, kCommandKeys, pattern);
}

void content::disableCommands() {
    treewindow::disableCommands(toolBar, kCommandKeys);
    contentTree->selectNode(nullptr);
}

void content::init_form() {
    disableCommands();
    button(u"folder"_s)->setEnabled(true);
    selectedKey = kRootKey;
    drag_->reset();
    clickedNode = nullptr;
    // Painting is suspended while the whole tree is cleared and refilled, and is turned back on
    // before the view scrolls to the root.
    contentTree->setUpdatesEnabled(false);
    contentTree->clearNodes();
    addedNode = treewindow::addRootNode(contentTree, u"コンテンツ書庫"_s, u"root"_s, u"root"_s);
    // The root is kept here because addFolderNode and addItemNode overwrite addedNode while
    // load_tree runs.
    tree::Node* root = addedNode;
    // Rows whose parent number is 0 hang under the root node, whose key is also "0".
    load_tree(0);
    contentTree->setUpdatesEnabled(true);
    contentTree->setFirstVisible(root);
    contentTree->setIndentation(forms::twipsToPixels(250));
}

void content::load_tree(int parent) {
    try {
        // The load is depth-first: each row's node is added and its own children are loaded before
        // the next sibling, so a parent's node already exists when its children look it up by key.
        for (const contentstore::Node& row : contentstore::children(conn, parent)) {
            const QString parentKey = QString::number(parent);
            tree::Node* n = nullptr;
            // Rows of any other kind add no node and so are not descended into.
            if (row.kind == u"F"_s) {
                n = addFolderNode(parentKey, row.folderNo, row.name);
            } else if (row.kind == u"C"_s) {
                // An item's label is its name plus the suffix kindSuffix gives for its CONTENT_NO.
                // The item node's value holds that number, while folder nodes carry kFolderValue.
                n = addItemNode(parentKey, row.folderNo, row.name + contentstore::kindSuffix(conn, row.contentNo));
                if (n) tree::TreeView::setValue(n, QString::number(row.contentNo));
            }
            // A row whose key is taken already (a loop of parents) is not followed.
            if (n) load_tree(row.folderNo);
        }
    } catch (const std::exception& e) {
        // This level stops; the levels above go on with their next rows.
        forms::msgBox(this, QString::fromUtf8(e.what()));
    }
}

void content::setLook(tree::Node* n, const QColor& color) { contentTree->setLook(n, 10, false, color); }

tree::Node* content::addFolderNode(const QString& parentKey, int folderNo, const QString& name) {
    tree::Node* up = contentTree->node(parentKey);
    tree::Node* n = contentTree->addNode(up, QString::number(folderNo), name, u"close"_s, u"open"_s);
    // A failed add, such as a key already in the tree, leaves addedNode and the parent's expansion
    // untouched.
    if (!n) return nullptr;
    tree::TreeView::setValue(n, kFolderValue);
    setLook(n, kNodeColor);
    if (up) up->setExpanded(true);
    addedNode = n;
    return n;
}

tree::Node* content::addItemNode(const QString& parentKey, int folderNo, const QString& label) {
    tree::Node* up = contentTree->node(parentKey);
    tree::Node* n = contentTree->addNode(up, QString::number(folderNo), label, u"content"_s);
    if (!n) return nullptr;
    setLook(n, kNodeColor);
    if (up) up->setExpanded(true);
    addedNode = n;
    return n;
}

// Sets selectedKey, clickedNode, tree_type and f_content_no from the clicked node and lights the
// buttons its kind allows. The root gets folder and add; a folder gets folder, add, update and
// del; an item gets update through preview.
void content::nodeClick(tree::Node* n) {
    if (!n) return;
    selectedKey = tree::TreeView::key(n);
    clickedNode = n;
    if (selectedKey == kRootKey) {
        tree_type = u"0"_s;
        enableButtons(u"110000000"_s);
        return;
    }
    forms::runReported(this, [&] {
        const std::optional<contentstore::Node> row = contentstore::node(conn, selectedKey.toInt());
        // A key with no row in the book only marks tree_type "0"; the buttons and f_content_no
        // keep their previous state.
        if (!row) {
            tree_type = u"0"_s;
            return;
        }
        f_content_no = row->contentNo;
        if (row->kind == u"F"_s) {
            tree_type = u"F"_s;
            enableButtons(u"111010000"_s);
        } else if (row->kind == u"C"_s) {
            tree_type = u"C"_s;
            enableButtons(u"001111111"_s);
        } else {
            // An unknown kind likewise leaves the buttons as they were.
            tree_type = u"0"_s;
        }
    });
}

void content::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // treewindow::layOut places the toolbar and tree again after each size change, once the base
    // handler has run.
    treewindow::layOut(this, toolBar, contentTree);
}

void content::closeEvent(QCloseEvent* event) {
    // An editor still open (only code closes the hidden library) ends its transaction while the connection lives.
    closing_ = true;
    if (contenttext* editor = contenttext::current()) editor->close();
    if (wlmtool* tool = wlmtool::current()) tool->close();
    if (wordtool* tool = wordtool::current()) tool->close();
    if (contenthtml* choice = contenthtml::current()) choice->close();
    // The connection closes after the editor windows and before the palettes, which are closed
    // whether or not an editor had opened them.
    conn.close();
    palettes::unloadPalettes();
    // The caller's window comes back before this one goes, so the program never has no window.
    if (thisHandle) forms::showWindow(thisHandle, nullptr);
    QWidget::closeEvent(event);
}
