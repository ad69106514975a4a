// The definition editor window: its frame, toolbar and tree, the load by mode and the node click.
#include "lm_substedit/replace_create.h"

#include "lm_substedit/BranchCaption.h"
#include "substitution/ReplaceCodes.h"
#include "lm_substedit/replaceForm.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"
#include "windowparts/NameBox.h"
#include "windowparts/SubstFailure.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using treewindow::kNodeColor;
using treewindow::kRootColor;
using treewindow::kRootKey;

// The four command buttons in toolbar order; an enableButtons pattern gives one character to each,
// so "1010" turns on addr_set and cond_val_set and turns off cond_set and del_set. "exit" is not
// in the list, so these helpers never touch the close button.
const QStringList& commandKeys() {
    static const QStringList keys{u"addr_set"_s, u"cond_set"_s, u"cond_val_set"_s, u"del_set"_s};
    return keys;
}

}  // namespace

// The owner list is held by reference and shared with every dialog the editor opens. loaded_ is
// set only after load returns, so when load throws, runReported reports it and loaded() stays
// false.
replace_create::replace_create(replaceForm& owner) : list(owner) {
    setObjectName(u"replace_create"_s);
    setWindowTitle(u"置換の設定"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    buildToolBar();

    definitionTree = forms::named(new tree::TreeView(this), u"definitionTree"_s);
    definitionTree->setImage(u"root"_s, style()->standardIcon(QStyle::SP_DirHomeIcon));
    definitionTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    definitionTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    definitionTree->setImage(u"cond"_s, style()->standardIcon(QStyle::SP_ArrowRight));
    definitionTree->setImage(u"val"_s, style()->standardIcon(QStyle::SP_FileIcon));
    connect(definitionTree, &tree::TreeView::nodeClicked, this, &replace_create::nodeClick);
    treewindow::installKeyRule(this, definitionTree);

    titleEdit = forms::named(new QLineEdit(this), u"titleEdit"_s);
    treewindow::limitToColumn(titleEdit, list.conn, u"REPLACE"_s, u"TITLE"_s);
    commentEdit = forms::named(new QLineEdit(this), u"commentEdit"_s);
    auto* fields = new QFormLayout;
    fields->addRow(forms::named(new QLabel(u"置換ﾀｲﾄﾙ"_s, this), u"titleLabel"_s), titleEdit);
    fields->addRow(forms::named(new QLabel(u"備考"_s, this), u"commentLabel"_s), commentEdit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(definitionTree, 1);
    layout->addLayout(fields);
    // 7200 by 6600 twips, that is 5 by about 4.6 inches, turned into pixels for the screen.
    resize(forms::twipsToPixels(7200), forms::twipsToPixels(6600));

    substedit::runReported(this, [this] {
        load();
        loaded_ = true;
    });
}

replace_create::~replace_create() = default;

void replace_create::buildToolBar() {
    static constexpr treewindow::ToolButton buttons[] = {
        {u"addr_set", u"fieldTestButton", u"ﾃﾞｰﾀﾍﾞｰｽの項目設定", QStyle::SP_FileDialogNewFolder, false},
        {u"cond_set", u"conditionButton", u"置換条件の設定", QStyle::SP_FileDialogDetailedView, false},
        {u"cond_val_set", u"valueButton", u"置換値設定", QStyle::SP_FileIcon, true},
        {u"del_set", u"deleteButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"exit", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    // Each click runs its command inside runReported, so an exception thrown by a command is
    // reported by the editor window.
    toolBar = treewindow::makeToolBar(
        this, buttons, [this](const QString& key) { substedit::runReported(this, [&] { buttonClick(key); }); });
}

QAction* replace_create::button(const QString& key) const { return treewindow::toolButton(toolBar, key); }

void replace_create::enableButtons(const QString& pattern) {
    treewindow::enableButtons(toolBar, commandKeys(), pattern);
}

void replace_create::disableCommands() {
    treewindow::disableCommands(toolBar, commandKeys());
    definitionTree->selectNode(nullptr);
}

// Starts with every command off, then picks the definition by the list's mode; any other mode
// leaves up_replace_no at 0 and only builds the tree.
void replace_create::load() {
    disableCommands();
    using Mode = replaceForm::Mode;
    if (list.mode == Mode::EditDefinition) {
        // A stored definition: the list's selected key is its number, and the list already set
        // f_replace_no to it, which init_tree reads.
        up_replace_no = list.selectedKey.toInt();
        if (const std::optional<ReplaceEntry> row = list.store.entry(up_replace_no)) {
            titleEdit->setText(row->title);
            commentEdit->setText(row->comment);
        }
    } else if (list.mode == Mode::NewDefinition) {
        // The new definition is still empty, so a result value may go straight under the root,
        // which init_tree leaves selected.
        button(u"cond_val_set"_s)->setEnabled(true);
        up_replace_no = list.f_replace_no;
    } else if (list.mode == Mode::CopyDefinition) {
        const int source = list.selectedKey.toInt();
        // The copy is made here; writing its numbers back into the list makes init_tree load the
        // copy's nodes, while the title and remark shown are the source's.
        const ReplaceStore::NewDefinition copy = list.store.copyDefinition(source);
        up_replace_no = copy.replaceNo;
        list.f_replace_no = copy.replaceNo;
        list.f_replace_m_no = copy.topNodeNo;
        if (const std::optional<ReplaceEntry> row = list.store.entry(source)) {
            titleEdit->setText(row->title);
            commentEdit->setText(row->comment);
        }
    }
    init_tree();
    // Once the root has a child, no second field test goes under it; clicking such a root also
    // turns every command off.
    if (definitionTree->node(kRootKey)->childCount() > 0) button(u"addr_set"_s)->setEnabled(false);
}

// The root is selected again and clickedNode cleared, so commands act on the root until a node is
// clicked. Painting is off while rows are added and is turned back on even when reading the rows
// throws.
void replace_create::init_tree() {
    list.selectedKey = kRootKey;
    list.clickedNode = nullptr;
    definitionTree->setUpdatesEnabled(false);
    definitionTree->clearNodes();
    tree::Node* root = definitionTree->addNode(nullptr, kRootKey, u"置換条件"_s, u"root"_s);
    definitionTree->setLook(root, 10, false, kRootColor);
    // addedNode is the root here and ends as the last node added.
    list.addedNode = root;
    try {
        // Each row is attached to the node keyed by its parent's number, so it can find only
        // parents added before it.
        for (const ReplaceNode& row : list.store.nodes(list.f_replace_no)) addDecisionNode(row);
    } catch (...) {
        definitionTree->setUpdatesEnabled(true);
        throw;
    }
    definitionTree->setUpdatesEnabled(true);
}

void replace_create::afterDialog() {
    disableCommands();
    substedit::runReported(this, [this] { init_tree(); });
}

// Caption and image come from the use type: a field test shows its field's name (empty when the
// field id is not found) with folder images, a branch shows "以外" or its conditions, a result shows
// its title; any other use type gets no node.
tree::Node* replace_create::addDecisionNode(const ReplaceNode& row) {
    using namespace replacecodes;
    QString caption, image = u"cond"_s, expandedImage;
    if (row.useType == kFieldTest) {
        const std::optional<ReplaceField> field = list.store.fieldById(row.fieldId);
        caption = field ? field->name : QString();
        image = u"close"_s;
        expandedImage = u"open"_s;
    } else if (row.useType == kBranch) {
        caption = row.branchKind == kOtherwiseBranch ? u"以外"_s : conditionCaption(row);
    } else if (row.useType == kResult) {
        caption = row.resultTitle;
        image = u"val"_s;
    } else {
        return nullptr;
    }
    // Nodes are keyed by node number as text, so a child finds its parent by parentNodeNo.
    tree::Node* up = definitionTree->node(QString::number(row.parentNodeNo));
    tree::Node* n =
        definitionTree->addNode(up, QString::number(row.nodeNo), caption, image, expandedImage);
    if (!n) return nullptr;
    // The node's value is the sum of the use type and branch kind codes, the same value
    // addOtherwiseBranch gives.
    tree::TreeView::setValue(n, row.useType + row.branchKind);
    definitionTree->setLook(n, 10, false, kNodeColor);
    // The parent is expanded so the new node is visible.
    if (up) up->setExpanded(true);
    list.addedNode = n;
    return n;
}

QString replace_create::conditionCaption(const ReplaceNode& row) {
    // The caption is built from the rows of the branch's condition set in this definition; each
    // row branchCaption cannot read brings one message box, so three such rows show three boxes.
    const BranchCaption caption = branchCaption(list.store.conditions(row.condSetNo, list.f_replace_no));
    for (int i = 0; i < caption.unknownRows; ++i) forms::msgBox(this, u"Use_type:ERROR"_s);
    return caption.text;
}

// Records the clicked node in the list, then enables commands by pattern in the order addr_set,
// cond_set, cond_val_set, del_set.
void replace_create::nodeClick(tree::Node* n) {
    if (!n) return;
    list.selectedKey = tree::TreeView::key(n);
    list.clickedNode = n;
    if (list.selectedKey == kRootKey) {
        // An empty root allows a field test or a value ("1010"); a root with a child allows
        // nothing.
        enableButtons(n->childCount() == 0 ? u"1010"_s : u"0000"_s);
        return;
    }
    // The node is read from the store inside runReported, since the read can throw; a node not
    // found leaves the buttons as they are.
    substedit::runReported(this, [&] {
        using namespace replacecodes;
        const std::optional<ReplaceNode> row = list.store.node(list.selectedKey.toInt());
        if (!row) return;
        // Children are counted in the store, not in the tree.
        const bool hasChild = !list.store.childNodes(row->nodeNo).isEmpty();
        // A field test allows a new branch or delete; an otherwise branch with children only
        // delete, else field test, value and delete; an ordinary branch with children conditions
        // or delete, else all four; a result value or delete; another use type changes nothing.
        if (row->useType == kFieldTest)
            enableButtons(u"0101"_s);
        else if (row->useType == kBranch && row->branchKind == kOtherwiseBranch)
            enableButtons(hasChild ? u"0001"_s : u"1011"_s);
        else if (row->useType == kBranch)
            enableButtons(hasChild ? u"0101"_s : u"1111"_s);
        else if (row->useType == kResult)
            enableButtons(u"0011"_s);
    });
}
