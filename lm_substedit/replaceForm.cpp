// The substitution list window: its frame, toolbar and tree, and the node click.
#include "lm_substedit/replaceForm.h"

#include "substitution/ReplaceCodes.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"
#include "windowparts/NodeMove.h"
#include "windowparts/SubstFailure.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

using treewindow::kFolderValue;
using treewindow::kNodeColor;
using treewindow::kRootKey;

}  // namespace

// conn is not opened here; replace_show opens it before calling init_form, which reads from the
// store.
replaceForm::replaceForm() {
    setObjectName(u"replaceForm"_s);
    setWindowTitle(u"置換タイトル一覧"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    buildToolBar();

    // The tree is given the connection, the table with its parent and key columns, and drag_,
    // which init_form resets.
    definitionTree = treewindow::makeTree(this, u"definitionTree"_s, conn,
                                          {u"REPLACE"_s, u"P_REPLACE_NO"_s, u"REPLACE_NO"_s}, &drag_);
    // Four image keys are registered here, for nodes to name.
    definitionTree->setImage(u"cond"_s, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    definitionTree->setImage(u"cond1"_s, style()->standardIcon(QStyle::SP_FileIcon));
    definitionTree->setImage(u"cond2"_s, style()->standardIcon(QStyle::SP_DesktopIcon));
    definitionTree->setImage(u"cond3"_s, style()->standardIcon(QStyle::SP_MediaPlay));
    connect(definitionTree, &tree::TreeView::nodeClicked, this, &replaceForm::nodeClick);

    commentLabel = forms::named(new QLabel(this), u"commentLabel"_s);
    commentLabel->setWordWrap(true);
    commentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    commentLabel->setFrameShape(QFrame::Panel);
    commentLabel->setFrameShadow(QFrame::Sunken);
    resize(forms::twipsToPixels(7200), forms::twipsToPixels(6000));
}

replaceForm::~replaceForm() = default;

void replaceForm::buildToolBar() {
    // Each key is what buttonClick receives; a failure inside it is shown by runReported.
    static constexpr treewindow::ToolButton buttons[] = {
        {u"addf", u"newFolderButton", u"作成", QStyle::SP_FileDialogNewFolder, false},
        {u"updatef", u"renameFolderButton", u"修正", QStyle::SP_FileDialogDetailedView, false},
        {u"delf", u"deleteFolderButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"add", u"newDefinitionButton", u"追加", QStyle::SP_FileIcon, false},
        {u"update", u"editDefinitionButton", u"修正", QStyle::SP_FileDialogContentsView, false},
        {u"copy", u"copyDefinitionButton", u"複写", QStyle::SP_FileLinkIcon, false},
        {u"del", u"deleteDefinitionButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"close", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    toolBar = treewindow::makeToolBar(
        this, buttons, [this](const QString& key) { substedit::runReported(this, [&] { buttonClick(key); }); });
}

QAction* replaceForm::button(const QString& key) const { return treewindow::toolButton(toolBar, key); }

void replaceForm::enableButtons(const QString& pattern) {
    treewindow::enableButtons(toolBar, treewindow::commandKeys(), pattern);
}

// This also drops the tree's selection.
void replaceForm::disableCommands() {
    treewindow::disableCommands(toolBar);
    definitionTree->selectNode(nullptr);
}

// Rebuilds the whole tree from the store and clears the selection, remark and drag state; conn
// must already be open.
void replaceForm::init_form() {
    disableCommands();
    selectedKey = kRootKey;
    clickedNode = nullptr;
    drag_->reset();
    commentLabel->clear();
    // Painting is held off while every node is added, and restored before scrolling to the root.
    definitionTree->setUpdatesEnabled(false);
    definitionTree->clearNodes();
    addedNode = treewindow::addRootNode(definitionTree, u"条件設定"_s, u"root"_s);
    tree::Node* root = addedNode;
    // Top-level rows have parent 0.
    load_tree(0);
    definitionTree->setUpdatesEnabled(true);
    definitionTree->setFirstVisible(root);
    // addedNode ends on the root.
    addedNode = root;
}

// Depth first: each row's children are loaded right after it is added, so a child's parent node is
// already in the tree when addNode looks it up.
void replaceForm::load_tree(int parent) {
    try {
        for (const ReplaceEntry& row : store.children(parent)) {
            // A row whose key is taken already (a loop of parents) is not followed.
            if (addNode(row)) load_tree(row.replaceNo);
        }
    } catch (const std::exception& e) {
        // This level stops; the levels above go on with their next rows.
        forms::msgBox(this, QString::fromUtf8(e.what()));
    }
}

tree::Node* replaceForm::addNode(const ReplaceEntry& row) {
    tree::Node* up = definitionTree->node(QString::number(row.parentNo));
    const ReplaceStore::Pictures pictures = store.pictures(row);
    tree::Node* n = definitionTree->addNode(up, QString::number(row.replaceNo), row.caption(), pictures.image,
                                            pictures.expanded);
    // A null node, as for a key already taken, adds nothing and is passed back.
    if (!n) return nullptr;
    // Definitions keep their number as value and folders kFolderValue, so the two kinds can be
    // told apart by value.
    tree::TreeView::setValue(
        n, row.kind == replacecodes::kDefinition ? QString::number(row.replaceNo) : kFolderValue);
    setLook(n, kNodeColor);
    // The parent is opened so the new node shows.
    if (up) up->setExpanded(true);
    return n;
}

// Only the tree changes here; the stored row is written by the caller, as replaceFolder does
// before calling.
tree::Node* replaceForm::addFolderNode(const QString& parentKey, int replaceNo, const QString& name) {
    ReplaceEntry row;
    row.replaceNo = replaceNo;
    row.parentNo = parentKey.toInt();
    row.kind = replacecodes::kFolder;
    row.title = name;
    tree::Node* n = addNode(row);
    // addedNode moves only when a node was really added.
    if (n) addedNode = n;
    return n;
}

void replaceForm::setLook(tree::Node* n, const QColor& color) {
    definitionTree->setLook(n, 10, false, color);
}

void replaceForm::nodeClick(tree::Node* n) {
    if (!n) return;
    selectedKey = tree::TreeView::key(n);
    clickedNode = n;
    commentLabel->clear();
    // The root has no stored row, so it gets a fixed pattern and no lookup.
    if (selectedKey == kRootKey) {
        enableButtons(u"1001000"_s);
        return;
    }
    // If the entry is not found or is of another kind, the buttons keep their last state and the
    // remark stays empty.
    substedit::runReported(this, [&] {
        const std::optional<ReplaceEntry> row = store.entry(selectedKey.toInt());
        if (!row) return;
        commentLabel->setText(row->comment);
        if (row->kind == replacecodes::kFolder)
            enableButtons(u"1111000"_s);
        else if (row->kind == replacecodes::kDefinition)
            enableButtons(u"0000111"_s);
    });
}

void replaceForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    treewindow::layOut(this, toolBar, definitionTree);
    // The remark sits below the tree, across the window.
    const int labelHeight = forms::twipsToPixels(600);
    const QRect treeArea = definitionTree->geometry();
    // When the tree is not taller than the label, the layout is left as layOut made it, and the
    // label keeps its old place.
    if (treeArea.height() <= labelHeight) return;
    definitionTree->setGeometry(treeArea.x(), treeArea.y(), treeArea.width(),
                                treeArea.height() - labelHeight);
    // QRect::bottom is y + height - 1, so the label starts where the shrunk tree ends: a tree at y
    // 30 and 400 high, with labelHeight 40, becomes 360 high, and the label sits at 390.
    commentLabel->setGeometry(0, treeArea.bottom() + 1 - labelHeight, width(), labelHeight);
}
