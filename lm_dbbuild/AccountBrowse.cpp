/*
 * Shows the template folders and items of a database as a tree in a modal dialog and lets the user
 * add, edit, copy, delete, rename and move them. The constructor builds the toolbar and tree, then
 * connectDB opens the connection and fills the tree under a root node keyed "0"; any database
 * error only shows a message. Clicking a node stores its key in SelectedKey and sets which buttons
 * are enabled. The toolbar, drag-and-drop and label editing act on that key. Deletes remove just
 * the node, while moves rebuild the whole tree through connectDB.
 */
#include "AccountBrowse.h"

#include "DragTracker.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

#include "Dialogs.h"
#include "MessageBox.h"
#include "TemplateDialogs.h"
#include "TemplateStore.h"
#include "TemplateTree.h"
#include "TreeView.h"
#include "TreeWindow.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace {

// Key of the synthetic root node; keyNo reads it as 0, which nodeClick and drop treat as the root.
const QString kRoot = u"0"_s;
const QString kDeleteQuestion = u"削除してもよろしいですか。"_s;

// QString::toInt gives 0 for empty or non-numeric text, so an empty SelectedKey also reads as the
// root.
int keyNo(const QString& key) { return key.toInt(); }

}  // namespace

// The dialog lives on the stack and is destroyed as soon as the modal run returns.
void AccountBrowse::showAccountForm(QWidget* owner, const QString& conn) {
    AccountBrowse browse(conn, owner);
    forms::execModal(&browse);
}

AccountBrowse::AccountBrowse(const QString& conn, QWidget* parent) : QDialog(parent), connStr_(conn) {
    setObjectName(u"AccountBrowse"_s);
    setWindowTitle(u"項目一覧"_s);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(u"Toolbar1"_s);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setFixedHeight(forms::twipsToPixels(585));
    // index is both the key into Buttons and the number buttonClick gets; separators before 5, 9
    // and 11 split folder, item, copy and close groups.
    const struct {
        int index;
        const char16_t* caption;
        QStyle::StandardPixmap picture;
    } buttons[] = {
        {1, u"追加", QStyle::SP_FileDialogNewFolder},
        {2, u"修正", QStyle::SP_FileDialogDetailedView},
        {3, u"削除", QStyle::SP_TrashIcon},
        {5, u"追加", QStyle::SP_FileIcon},
        {6, u"修正", QStyle::SP_FileDialogContentsView},
        {7, u"削除", QStyle::SP_DialogDiscardButton},
        {9, u"複写", QStyle::SP_FileLinkIcon},
        {11, u"閉じる", QStyle::SP_DialogCloseButton},
    };
    for (const auto& b : buttons) {
        if (b.index == 5 || b.index == 9 || b.index == 11) Toolbar1->addSeparator();
        QAction* a = Toolbar1->addAction(style()->standardIcon(b.picture), QString::fromUtf16(b.caption));
        a->setObjectName(u"Button%1"_s.arg(b.index));
        Buttons[b.index] = a;
        connect(a, &QAction::triggered, this, [this, i = b.index] { buttonClick(i); });
    }

    SSTree1 = new tree::TreeView(this);
    SSTree1->setObjectName(u"SSTree1"_s);
    SSTree1->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    SSTree1->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    SSTree1->setImage(u"f1"_s, style()->standardIcon(QStyle::SP_FileIcon));
    SSTree1->setImage(u"f2"_s, style()->standardIcon(QStyle::SP_FileLinkIcon));
    // The pressed node is not chosen by the press: the editor's own click chooses it.
    drag_ = new tree::DragTracker(
        SSTree1, [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { drop(dragged, target); },
        [this] { return !SelectedKey.isEmpty(); }, false);
    SSTree1->installEventFilter(this);
    connect(SSTree1, &tree::TreeView::nodeClicked, this, &AccountBrowse::nodeClick);
    connect(SSTree1, &tree::TreeView::labelEdited, this, &AccountBrowse::labelEdit);
    treewindow::installKeyRule(this, SSTree1);

    resize(forms::twipsToPixels(9510), forms::twipsToPixels(6240));
    // A failed connection still leaves a usable dialog: the message shows and construction goes
    // on.
    try {
        connectDB(connStr_);
    } catch (const std::exception&) {
        failed();
    }
    // Pattern "0000000" disables buttons 1 to 9; button 11 (close) is not covered by enableFor and
    // stays enabled.
    enableAllButton();
}

AccountBrowse::~AccountBrowse() = default;

void AccountBrowse::failed() {
    forms::msgBox(this, u"データベースがエラーです"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
}

QTreeWidgetItem* AccountBrowse::addTemplateNode(QTreeWidgetItem* parent, const QString& key,
                                                const QString& text, const QString& picture) {
    // Only the "close" picture marks a folder, which gets the "open" expanded image and blue text;
    // items get green text.
    const bool folder = picture == u"close"_s;
    QTreeWidgetItem* n = SSTree1->addNode(parent, key, text, picture, folder ? u"open"_s : QString());
    // A node addNode could not create is skipped: no value, look or LastNode update.
    if (!n) return nullptr;
    tree::TreeView::setValue(n, picture);
    SSTree1->setLook(n, 10, false, folder ? QColor(0, 0, 255) : QColor(0, 80, 0));
    if (parent) parent->setExpanded(true);
    LastNode = n;
    return n;
}

// The picture stored as the node's value tells items ("f1", "f2") from folders ("close").
bool AccountBrowse::isItem(const QTreeWidgetItem* n) {
    const QString picture = tree::TreeView::value(n);
    return picture == u"f1"_s || picture == u"f2"_s;
}

void AccountBrowse::connectDB(const QString& DBStr) {
    // The open check lets drop() call connectDB again to rebuild the tree over the same
    // connection.
    if (!TemplateConn.isOpen()) TemplateConn.open(DBStr);
    // Reset before the nodes are cleared, so no drag in progress carries over into the rebuilt
    // tree.
    drag_->reset();
    SSTree1->clearNodes();
    LastNode = SSTree1->addNode(nullptr, kRoot, u"全部の項目"_s, u"close"_s, u"open"_s);
    tree::TreeView::setValue(LastNode, u"close"_s);
    SSTree1->setLook(LastNode, 10, false, QColor(200, 160, 50));
    QTreeWidgetItem* root = LastNode;
    // Two passes, so that a folder moved under a later-numbered folder still shows.
    for (const templatetree::TemplateNode& t : templatetree::placed(templatetree::read(TemplateConn)))
        addTemplateNode(SSTree1->node(t.parentKey), t.key, t.text, t.picture);
    SSTree1->setFirstVisible(root);
    SSTree1->setIndentation(forms::twipsToPixels(250));
}

void AccountBrowse::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Toolbar1->setGeometry(0, 0, width(), Toolbar1->height());
    treewindow::layOut(this, SSTree1);
}

void AccountBrowse::closeEvent(QCloseEvent* event) {
    TemplateConn.close();
    QDialog::closeEvent(event);
}

void AccountBrowse::enableFor(const QString& pattern) {
    // One character a button of 1, 2, 3, 5, 6, 7, 9.
    const int order[] = {1, 2, 3, 5, 6, 7, 9};
    // Character i enables button order[i]; "0001111" disables 1, 2, 3 and enables 5, 6, 7, 9.
    for (qsizetype i = 0; i < pattern.size(); ++i) Buttons[order[i]]->setEnabled(pattern.at(i) == u'1');
}

void AccountBrowse::enableButton() { enableFor(u"1000000"_s); }
void AccountBrowse::enableAllButton() { enableFor(u"0000000"_s); }

void AccountBrowse::nodeClick(QTreeWidgetItem* n) {
    if (!n) return;
    SelectedKey = tree::TreeView::key(n);
    // Root: only folder add; item: item add, edit, delete and copy; folder: folder add, edit,
    // delete plus item add.
    if (keyNo(SelectedKey) == 0)
        enableButton();
    else if (isItem(n))
        enableFor(u"0001111"_s);
    else
        enableFor(u"1111000"_s);
}

void AccountBrowse::buttonClick(int index) {
    switch (index) {
        case 1:
        case 2: {
            // EditMode ("1" add, "2" edit) is set before the dialog is built on this browser.
            EditMode = QString::number(index);
            FolderAdd dialog(*this);
            if (index == 1) {
                dialog.setWindowTitle(u"フォルダの追加"_s);
            } else {
                dialog.setWindowTitle(u"フォルダの修正"_s);
                dialog.Text1->setText(tree::TreeView::text(SSTree1->node(SelectedKey)));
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
    dialog.DefaultAccountAdd();
    try {
        // Mode "5" opens blank; "6" and "9" first load the selected item, and a load error shows
        // the message without opening the editor.
        if (mode == u"5"_s) {
            dialog.setWindowTitle(u"項目の追加"_s);
        } else {
            dialog.loadItem(keyNo(SelectedKey));
            if (mode == u"6"_s) {
                dialog.setWindowTitle(u"項目の修正"_s);
                // Built-in items open with their fields and Command1 disabled, so they can be
                // viewed but not changed.
                const bool open = !templatestore::isBuiltIn(TemplateConn, keyNo(SelectedKey));
                for (QWidget* w :
                     std::initializer_list<QWidget*>{dialog.Text1, dialog.Text2, dialog.Text3, dialog.Combo1,
                                                     dialog.Combo2, dialog.Command1})
                    w->setEnabled(open);
            } else {
                dialog.setWindowTitle(u"フィールド複写"_s);
            }
        }
    } catch (const std::exception&) {
        failed();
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
        // The protection check runs before the confirmation, so a refused delete never asks.
        if (protectedRow(TemplateConn, key)) {
            forms::msgBox(this, refusal);
            return;
        }
        if (forms::msgBox(this, kDeleteQuestion, forms::Buttons::OkCancel) != forms::Answer::Ok) return;
        // The store is changed before the tree, so an exception here leaves the node shown.
        templatestore::deleteTree(TemplateConn, key);
        drag_->reset();
        SSTree1->removeNode(SSTree1->node(SelectedKey));
        enableAllButton();
    } catch (const std::exception&) {
        failed();
    }
}

void AccountBrowse::labelEdit(QTreeWidgetItem* n, const QString& newText, bool* cancel) {
    try {
        // The edited node's row; the root has none, and its new text lasts until the next rebuild.
        templatestore::rename(TemplateConn, keyNo(tree::TreeView::key(n)), newText);
    } catch (const std::exception&) {
        *cancel = true;
        failed();
    }
}

bool AccountBrowse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SSTree1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F2 starts editing the selected node and consumes the key; any other key goes on to the
        // tree.
        if (key->key() == Qt::Key_F2 && SSTree1->selectedNode()) {
            SSTree1->startLabelEdit(SSTree1->selectedNode());
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void AccountBrowse::drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    // Nodes are compared by label, so a drop onto another node with the same text is also ignored.
    if (tree::TreeView::text(target) == tree::TreeView::text(dragged)) return;  // dropped on itself
    // A non-root target for which isOwnSubtree holds is refused with the message.
    bool refused = keyNo(tree::TreeView::key(target)) != 0 && tree::isOwnSubtree(dragged, target, kRoot);
    // The root itself cannot be moved; dragging it does nothing and shows nothing.
    if (!refused && keyNo(tree::TreeView::key(dragged)) == 0) return;
    try {
        if (!refused) {
            const int from = keyNo(tree::TreeView::key(dragged));
            const int to = keyNo(tree::TreeView::key(target));
            // An item target puts the dragged node before it, a folder or the root takes it
            // inside; a false result from the store counts as refused.
            refused = !(isItem(target) ? templatestore::moveBefore(TemplateConn, from, to)
                                       : templatestore::moveInto(TemplateConn, from, to));
        }
        if (refused) {
            forms::msgBox(this, u"この場所への移動はできません"_s);
            return;
        }
        // After a successful move the whole tree is read again from the store.
        connectDB(connStr_);
    } catch (const std::exception&) {
        failed();
    }
}
