/*
 * A modal window that shows the template tree held in TemplateConn and edits it through toolbar
 * commands. Clicking a node sets SelectedKey and enables the buttons that fit its kind. Each
 * button's number becomes EditMode, which the folder and item dialogs read to decide what to
 * write. A successful drag-and-drop move rewrites the database and rebuilds the whole tree with
 * connectDB, after which nodes are found again by key.
 */
#include "lm_dbbuild/TemplateEditor.h"

#include "platform/forms/Named.h"
#include "platform/tree/DragTracker.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

#include "lm_dbbuild/TemplateDialogs.h"
#include "lm_dbbuild/TemplateStore.h"
#include "windowparts/TemplateTree.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/Twips.h"
#include "platform/tree/TreeView.h"
#include "windowparts/NameBox.h"
#include "windowparts/TreeWindow.h"

using namespace Qt::StringLiterals;

namespace {

// Key of the root node "全部の項目", which has no row of its own.
const QString kRoot = u"0"_s;
const QString kDeleteQuestion = u"削除してもよろしいですか。"_s;

// QString::toInt gives 0 for text that is not a number, so such a key is treated like the root.
int keyNo(const QString& key) { return key.toInt(); }

}  // namespace

// The window lives on the stack; execModal returns once it is closed.
void AccountBrowse::showAccountForm(QWidget* owner, const QString& conn) {
    AccountBrowse browse(conn, owner);
    forms::execModal(&browse);
}

AccountBrowse::AccountBrowse(const QString& conn, QWidget* parent) : QDialog(parent), connStr_(conn) {
    setObjectName(u"AccountBrowse"_s);
    setWindowTitle(u"項目一覧"_s);
    toolBar = forms::named(new QToolBar(this), u"toolBar"_s);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // index is both the toolButtons slot and the onToolButton case. Separators come before 5, 9
    // and 11, setting folder, item, copy and close buttons apart.
    const struct {
        int index;
        const char16_t* name;
        const char16_t* caption;
        QStyle::StandardPixmap picture;
    } buttons[] = {
        {1, u"addFolderButton", u"追加", QStyle::SP_FileDialogNewFolder},
        {2, u"retitleFolderButton", u"修正", QStyle::SP_FileDialogDetailedView},
        {3, u"deleteFolderButton", u"削除", QStyle::SP_TrashIcon},
        {5, u"addItemButton", u"追加", QStyle::SP_FileIcon},
        {6, u"modifyItemButton", u"修正", QStyle::SP_FileDialogContentsView},
        {7, u"deleteItemButton", u"削除", QStyle::SP_DialogDiscardButton},
        {9, u"copyItemButton", u"複写", QStyle::SP_FileLinkIcon},
        {11, u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton},
    };
    for (const auto& b : buttons) {
        if (b.index == 5 || b.index == 9 || b.index == 11) toolBar->addSeparator();
        QAction* a = forms::named(
            toolBar->addAction(style()->standardIcon(b.picture), QString::fromUtf16(b.caption)),
            QString::fromUtf16(b.name));
        toolButtons[b.index] = a;
        connect(a, &QAction::triggered, this, [this, i = b.index] { onToolButton(i); });
    }
    forms::reachByKeyboard(toolBar);

    templateTree = forms::named(new tree::TreeView(this), u"templateTree"_s);
    // The picture names shared with addTemplateNode and isItem: "close" and "open" for folders,
    // "f1" and "f2" for items.
    templateTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    templateTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    templateTree->setImage(u"f1"_s, style()->standardIcon(QStyle::SP_FileIcon));
    templateTree->setImage(u"f2"_s, style()->standardIcon(QStyle::SP_FileLinkIcon));
    // The pressed node is not chosen by the press: the editor's own click chooses it.
    drag_ = new tree::DragTracker(
        templateTree,
        [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { onDropped(dragged, target); },
        [this] { return !SelectedKey.isEmpty(); }, false);
    // The filter turns F2 into a label edit, and a drag can start only once a node has been
    // chosen.
    templateTree->installEventFilter(this);
    connect(templateTree, &tree::TreeView::nodeClicked, this, &AccountBrowse::onNodeClicked);
    connect(templateTree, &tree::TreeView::labelEdited, this, &AccountBrowse::onLabelEdited);
    treewindow::installKeyRule(this, templateTree);

    resize(forms::twipsToPixels(9510), forms::twipsToPixels(6240));
    try {
        // If opening fails, a message is shown and the window stays with whatever tree exists;
        // every button but close is disabled either way.
        connectDB(connStr_);
    } catch (const std::exception&) {
        showDatabaseError();
    }
    disableAllButClose();
}

AccountBrowse::~AccountBrowse() = default;

void AccountBrowse::showDatabaseError() {
    forms::msgBox(this, u"データベースがエラーです"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
}

// A "close" picture makes a folder, with "open" as its expanded image, blue text and an expanding
// parent. Any other picture makes a green item. The picture is stored as the node value, which
// isItem reads. Returns nullptr when addNode gives none.
QTreeWidgetItem* AccountBrowse::addTemplateNode(QTreeWidgetItem* parent, const QString& key,
                                                const QString& text, const QString& picture) {
    const bool folder = picture == u"close"_s;
    QTreeWidgetItem* n = templateTree->addNode(parent, key, text, picture, folder ? u"open"_s : QString());
    if (!n) return nullptr;
    tree::TreeView::setValue(n, picture);
    templateTree->setLook(n, 10, false, folder ? QColor(0, 0, 255) : QColor(0, 80, 0));
    if (parent) parent->setExpanded(true);
    LastNode = n;
    return n;
}

bool AccountBrowse::isItem(const QTreeWidgetItem* n) {
    const QString picture = tree::TreeView::value(n);
    return picture == u"f1"_s || picture == u"f2"_s;
}

// Opens the connection only when it is closed, so a rebuild after a drop reuses it. Drag state is
// reset before the nodes are cleared.
void AccountBrowse::connectDB(const QString& DBStr) {
    if (!TemplateConn.isOpen()) TemplateConn.open(DBStr);
    drag_->reset();
    templateTree->clearNodes();
    LastNode = templateTree->addNode(nullptr, kRoot, u"全部の項目"_s, u"close"_s, u"open"_s);
    tree::TreeView::setValue(LastNode, u"close"_s);
    templateTree->setLook(LastNode, 10, false, QColor(200, 160, 50));
    QTreeWidgetItem* root = LastNode;
    // Two passes, so that a folder moved under a later-numbered folder still shows.
    for (const templatetree::TemplateNode& t : templatetree::placed(templatetree::read(TemplateConn)))
        addTemplateNode(templateTree->node(t.parentKey), t.key, t.text, t.picture);
    templateTree->setFirstVisible(root);
    templateTree->setIndentation(forms::twipsToPixels(250));
}

void AccountBrowse::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    treewindow::layOut(this, toolBar, templateTree);
}

bool AccountBrowse::event(QEvent* event) {
    // The toolbar asks for another height when its font changes.
    if (event->type() == QEvent::LayoutRequest) treewindow::layOut(this, toolBar, templateTree);
    return QDialog::event(event);
}

// Closing the connection here is why connectDB checks isOpen before opening.
void AccountBrowse::closeEvent(QCloseEvent* event) {
    TemplateConn.close();
    QDialog::closeEvent(event);
}

// Character i sets button order[i]; for example, "0001111" enables 5, 6, 7 and 9. Button 11 is not
// in the list, so close stays enabled.
void AccountBrowse::enableFor(const QString& pattern) {
    // One character a button of 1, 2, 3, 5, 6, 7, 9.
    const int order[] = {1, 2, 3, 5, 6, 7, 9};
    for (qsizetype i = 0; i < pattern.size(); ++i) toolButtons[order[i]]->setEnabled(pattern.at(i) == u'1');
}

void AccountBrowse::enableForRoot() { enableFor(u"1000000"_s); }
void AccountBrowse::disableAllButClose() { enableFor(u"0000000"_s); }

// The root allows only adding a folder. An item allows the item buttons 5, 6, 7 and 9. A folder
// allows 1, 2, 3 and 5, so an item can be added into it.
void AccountBrowse::onNodeClicked(QTreeWidgetItem* n) {
    if (!n) return;
    SelectedKey = tree::TreeView::key(n);
    if (keyNo(SelectedKey) == 0)
        enableForRoot();
    else if (isItem(n))
        enableFor(u"0001111"_s);
    else
        enableFor(u"1111000"_s);
}

void AccountBrowse::onToolButton(int index) {
    switch (index) {
        case 1:
        case 2: {
            // EditMode is set before the dialog is built, because FolderAdd::onOk reads it.
            EditMode = QString::number(index);
            FolderAdd dialog(*this);
            if (index == 1) {
                dialog.setWindowTitle(u"フォルダの追加"_s);
            } else {
                dialog.setWindowTitle(u"フォルダの修正"_s);
                dialog.nameEdit->setText(tree::TreeView::text(templateTree->node(SelectedKey)));
            }
            forms::execModal(&dialog);
            break;
        }
        case 3:
            deleteFolder();
            break;
        case 5:
        case 6:
        case 9:
            openItemEditor(QString::number(index));
            break;
        case 7:
            deleteItem();
            break;
        case 11:
            close();
            break;
        default:
            break;
    }
}

void AccountBrowse::openItemEditor(const QString& mode) {
    EditMode = mode;
    AccountAdd dialog(*this);
    // Filling the lists comes before loadItem, which looks the stored labels up in them.
    dialog.DefaultAccountAdd();
    try {
        if (mode == u"5"_s) {
            dialog.setWindowTitle(u"項目の追加"_s);
        } else {
            dialog.loadItem(keyNo(SelectedKey));
            if (mode == u"6"_s) {
                dialog.setWindowTitle(u"項目の修正"_s);
                // A built-in item opens for viewing only: every input and OK are disabled.
                const bool open = !templatestore::isBuiltIn(TemplateConn, keyNo(SelectedKey));
                for (QWidget* w :
                     std::initializer_list<QWidget*>{dialog.idEdit, dialog.nameEdit, dialog.sizeEdit,
                                                     dialog.attributeCombo, dialog.imeCombo, dialog.okButton})
                    w->setEnabled(open);
            } else {
                dialog.setWindowTitle(u"フィールド複写"_s);
            }
        }
    } catch (const std::exception&) {
        showDatabaseError();
        return;
    }
    forms::execModal(&dialog);
}

void AccountBrowse::deleteFolder() {
    deleteNode(templatestore::holdsBuiltIn, u"削除不可項目が含まれているので、フォルダを削除できません"_s);
}

void AccountBrowse::deleteItem() { deleteNode(templatestore::isBuiltIn, u"これは削除できない項目です"_s); }

// A folder or item with everything below it, unless a built-in row stands in the way.
void AccountBrowse::deleteNode(bool (*protectedRow)(db::Connection&, int), const QString& refusal) {
    try {
        const int key = keyNo(SelectedKey);
        if (protectedRow(TemplateConn, key)) {
            forms::msgBox(this, refusal);
            return;
        }
        if (forms::msgBox(this, kDeleteQuestion, forms::Buttons::OkCancel) != forms::Answer::Ok) return;
        templatestore::deleteTree(TemplateConn, key);
        drag_->reset();
        templateTree->removeNode(templateTree->node(SelectedKey));
        disableAllButClose();
    } catch (const std::exception&) {
        showDatabaseError();
    }
}

void AccountBrowse::onLabelEdited(QTreeWidgetItem* n, const QString& newText, bool* cancel) {
    try {
        // The edited node's row; the root has none, and its new text lasts until the next rebuild.
        templatestore::rename(TemplateConn, keyNo(tree::TreeView::key(n)), newText);
    } catch (const std::exception&) {
        *cancel = true;
        showDatabaseError();
    }
}

bool AccountBrowse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == templateTree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F2 edits the chosen node's label, limited by the FIELD_NAME column size. Any other key
        // in the tree goes on unfiltered.
        if (key->key() == Qt::Key_F2 && templateTree->selectedNode()) {
            templateTree->startLabelEdit(templateTree->selectedNode(),
                                         treewindow::columnSize(TemplateConn, u"TEMP_FIELD"_s, u"FIELD_NAME"_s));
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void AccountBrowse::onDropped(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    // The commands act on the dragged node, as the tree shows it chosen, whatever became of the drop.
    const QString draggedKey = tree::TreeView::key(dragged);
    const auto chooseDragged = [this, &draggedKey] {
        QTreeWidgetItem* n = templateTree->node(draggedKey);
        templateTree->selectNode(n);
        onNodeClicked(n);
    };
    // Equal labels are taken as a drop onto itself, so nothing moves.
    if (tree::TreeView::text(target) == tree::TreeView::text(dragged)) return chooseDragged();  // on itself
    // A drop into the dragged node's own subtree is refused, except onto the root.
    bool refused = keyNo(tree::TreeView::key(target)) != 0 && tree::isOwnSubtree(dragged, target, kRoot);
    // Dragging the root moves nothing; the root is just chosen again.
    if (!refused && keyNo(draggedKey) == 0) return chooseDragged();
    try {
        if (!refused) {
            const int from = keyNo(draggedKey);
            const int to = keyNo(tree::TreeView::key(target));
            // Onto an item, the dragged node moves before it; onto a folder, it moves inside. A
            // false result from templatestore counts as a refusal.
            refused = !(isItem(target) ? templatestore::moveBefore(TemplateConn, from, to)
                                       : templatestore::moveInto(TemplateConn, from, to));
        }
        if (refused) {
            chooseDragged();
            forms::msgBox(this, u"この場所への移動はできません"_s);
            return;
        }
        // The tree is rebuilt from the database, so the moved node shows in its new place.
        connectDB(connStr_);
    } catch (const std::exception&) {
        showDatabaseError();
    }
    // The rebuild made new nodes, so the dragged one is looked up again by its key.
    chooseDragged();
}
