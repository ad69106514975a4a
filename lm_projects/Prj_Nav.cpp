// The project navigator: its frame, loading, the tree, the node click, moves and activation.
#include "lm_projects/Prj_Nav.h"

#include "lm_dispatch/lm_dispatch.h"
#include "lm_projects/JobItemChooser.h"
#include "lm_projects/PRJ_DB.h"
#include "lm_projects/ProjectStore.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Timers.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/DragTracker.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace projects {
namespace {

using treewindow::kFolderValue;
using treewindow::kRootKey;
// Image name that marks a project node: addProjectNode sets it, and NodeClick tells projects from
// folders and the root by it.
const QString kProjectImage = u"project"_s;
const QColor kProjectColor(0, 80, 0);

// The window current() reports; being a QPointer, it reads nullptr once that navigator is
// destroyed.
QPointer<Prj_Nav>& openWindow() {
    static QPointer<Prj_Nav> window;
    return window;
}

int px(double twips) { return forms::twipsToPixels(twips); }

}  // namespace

// The toolbar is built first so its height is known when the tree is placed below it.
Prj_Nav::Prj_Nav() {
    setObjectName(u"Prj_Nav"_s);
    setWindowTitle(u"送信ジョブ管理"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    setSizeGripEnabled(true);
    buildToolBar();

    projectTree = forms::named(new tree::TreeView(this), u"projectTree"_s);
    projectTree->setImage(u"root"_s, style()->standardIcon(QStyle::SP_ComputerIcon));
    projectTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    projectTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    projectTree->setImage(kProjectImage, style()->standardIcon(QStyle::SP_FileIcon));
    // All three signals can fire for one change of selection; followTree ignores a node it has
    // already followed, so the change is acted on once.
    connect(projectTree, &tree::TreeView::nodeClicked, this, [this](tree::Node* n) { NodeClick(n); });
    connect(projectTree, &QTreeWidget::currentItemChanged, this, &Prj_Nav::followTree);
    connect(projectTree, &QTreeWidget::itemSelectionChanged, this, &Prj_Nav::followTree);
    // Nodes are told apart by identity: two with the same name are different nodes.
    drag_ = new tree::DragTracker(projectTree, [this](tree::Node* dragged, tree::Node* target) {
        // A drop on the node itself does nothing; any other drop goes to MoveNode, run through
        // forms::runReported.
        if (dragged == target) return;
        forms::runReported(this, [&] { MoveNode(dragged, target); });
    });
    treewindow::installKeyRule(this, projectTree);

    splitterBar = forms::named(new QLabel(this), u"splitterBar"_s);
    // The bar drives the library-wide splitter state, not one kept per window, so whichever window
    // binds it last owns it.
    attachSplitterBar(splitterBar, &librarySplitter);
    buildGrid();

    refreshTimer = forms::named(new forms::OneShotTimer(this), u"refreshTimer"_s);
    // One-shot, 600 ms: on timeout the current node is clicked again, so its job grid and send
    // buttons are read again from the table.
    refreshTimer->setInterval(600);
    connect(refreshTimer, &forms::OneShotTimer::timeout, this, [this] { NodeClick(CurrentNode()); });

    resize(px(9600), px(6000));
    // The panes start below the toolbar; the splitter keeps them there.
    projectTree->move(0, std::max(px(treewindow::kBandTwips), toolBar->sizeHint().height()));
    // From here on current() returns this window until it is destroyed.
    openWindow() = this;
}

Prj_Nav::~Prj_Nav() {
    // The library's splitter must not be left pointing at this window's controls.
    SplitterState& s = librarySplitter();
    // Reset only when bound here; a binding to another window is left alone.
    if (s.form == this) s = SplitterState{};
    // Nothing of the library stays on the book once the navigator is gone: the caller may close the book,
    // and a connection left on it would keep the book's last writes in its -wal, out of its own file.
    if (EngineConnect) EngineConnect->CloseDb();
    PRJ_DB().AddrConn.close();
}

Prj_Nav* Prj_Nav::current() { return openWindow(); }

void Prj_Nav::buildToolBar() {
    // The key is the index that buttonClick dispatches on and button() looks up; keys 4, 8 and 12
    // are not in the table.
    static constexpr treewindow::ToolButton buttons[] = {
        {u"1", u"newFolderButton", u"追加", QStyle::SP_FileDialogNewFolder, false},
        {u"2", u"renameFolderButton", u"修正", QStyle::SP_DirIcon, false},
        {u"3", u"deleteFolderButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"5", u"newProjectButton", u"作成", QStyle::SP_FileIcon, false},
        {u"6", u"editProjectButton", u"修正", QStyle::SP_FileDialogDetailedView, false},
        {u"7", u"deleteProjectButton", u"削除", QStyle::SP_TrashIcon, true},
        {u"9", u"mailButton", u"メール", QStyle::SP_DialogApplyButton, false},
        {u"10", u"faxButton", u"ＦＡＸ", QStyle::SP_DriveNetIcon, false},
        {u"11", u"printButton", u"プリント", QStyle::SP_FileDialogContentsView, true},
        {u"13", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    // The key text is turned into the index buttonClick expects, and the command runs through
    // forms::runReported.
    toolBar = treewindow::makeToolBar(this, buttons, [this](const QString& key) {
        forms::runReported(this, [&] { buttonClick(key.toInt()); });
    });
}

QAction* Prj_Nav::button(int index) const { return treewindow::toolButton(toolBar, QString::number(index)); }

void Prj_Nav::showNavigator() {
    LibraryState& lib = PRJ_DB();
    // Cleared before loading so that an activation while the window is being loaded only binds the
    // splitter.
    activatedOnce_ = false;
    try {
        lib.AddrConn.open(lib.AddrConnString);
    } catch (const std::exception&) {
        // The tree's loading shows why; the window opens with the root alone.
    }
    LoadTree();
    // Twips per column; Populate_detail reads entry c-1 for column c, so ColSyori gets 855 and
    // ColNaiyou 3105.
    DesignColWidths = {1245, 855, 1335, 3105, 855};
    // The splitter must be bound to this window's tree, bar and grid before it can lay them out.
    lib.splitter.splitter_init(this, projectTree, splitterBar, jobGrid);
    lib.splitter.splitter_layout();
    enableButton();
    // The engine gets its own connection, built from both connection strings; the destructor
    // closes it before the library's own connection.
    EngineConnect = std::make_unique<Connect>();
    EngineConnect->SetConnectionString(lib.AddrConnString);
    EngineConnect->SetBaseConnectionString(lib.BaseConnString);
    EngineConnect->OpenDb();
    // The first activation only binds the splitter: no node has been clicked yet.
    activatedOnce_ = true;
    // Blocks until the window closes.
    forms::execModal(this);
}

// Clearing the nodes also clears the drag tracker and followed_, since both may point at nodes
// that are now gone; the root is then added and the folders and projects under parent 0 are loaded
// beneath it.
void Prj_Nav::LoadTree() {
    projectTree->clearNodes();
    drag_->reset();
    followed_ = nullptr;
    tree::Node* root = treewindow::addRootNode(projectTree, u"ジョブ"_s, u"root"_s, u"root"_s);
    LoadChildren(0);
    projectTree->setFirstVisible(root);
}

// Recurses once per row, so the depth of the calls equals the depth of the tree; a failed query
// shows its message and skips only the children of that one parent.
void Prj_Nav::LoadChildren(int p) {
    QList<projectstore::ProjectRow> rows;
    try {
        rows = projectstore::children(PRJ_DB().AddrConn, p);
    } catch (const std::exception& e) {
        forms::msgBox(this, QString::fromUtf8(e.what()));
        return;
    }
    for (const projectstore::ProjectRow& row : rows) {
        const QString parentKey = QString::number(row.parent);
        // Kind "F" makes a folder; any other kind makes a project.
        tree::Node* n = row.kind == u"F"_s ? addFolderNode(parentKey, row.no, row.name)
                                           : addProjectNode(parentKey, row.no, row.name);
        // A number shown already (a row that is its own parent) is not followed again.
        if (n) LoadChildren(row.no);
    }
}

// Returns nullptr when no node has the key parentKey or addNode refuses; LastNode is updated only
// on success, and the folder value is what NodeClick and MoveNode test for a folder.
tree::Node* Prj_Nav::addFolderNode(const QString& parentKey, int no, const QString& name) {
    tree::Node* up = projectTree->node(parentKey);
    if (!up) return nullptr;
    tree::Node* n = projectTree->addNode(up, QString::number(no), name, u"close"_s, u"open"_s);
    if (!n) return nullptr;
    tree::TreeView::setValue(n, kFolderValue);
    projectTree->setLook(n, 10, false, treewindow::kNodeColor);
    up->setExpanded(true);
    LastNode = n;
    return n;
}

tree::Node* Prj_Nav::addProjectNode(const QString& parentKey, int no, const QString& name) {
    tree::Node* up = projectTree->node(parentKey);
    if (!up) return nullptr;
    tree::Node* n = projectTree->addNode(up, QString::number(no), name, kProjectImage);
    if (!n) return nullptr;
    // The value holds the project number, which NodeClick passes to Populate_detail.
    tree::TreeView::setValue(n, QString::number(no));
    projectTree->setLook(n, 10, false, kProjectColor);
    up->setExpanded(true);
    LastNode = n;
    return n;
}

tree::Node* Prj_Nav::CurrentNode() const { return projectTree->selectedNode(); }

QString Prj_Nav::NodeKey() const { return tree::TreeView::key(CurrentNode()); }

// Ignores a node it has already followed; with no node chosen, the command buttons are just
// switched off.
void Prj_Nav::followTree() {
    tree::Node* node = CurrentNode();
    if (node == followed_) return;
    followed_ = node;
    if (node)
        NodeClick(node);
    else
        enableButton();
}

void Prj_Nav::NodeClick(tree::Node* node) {
    if (!node) return;
    // Set before selectNode so the selection signals it raises reach followTree as a node already
    // followed and do not click it a second time.
    followed_ = node;
    // The node a command acts on is the one shown as chosen.
    if (CurrentNode() != node) projectTree->selectNode(node);
    const bool project = tree::TreeView::value(node) != kFolderValue;
    if (project)
        Populate_detail(tree::TreeView::value(node).toInt());
    else
        emptyGrid();
    // The root leaves only 追加 and 作成 on. A project turns on its edit and delete buttons and leaves
    // the send buttons as Populate_detail set them. A folder turns its own commands on and the
    // project and send commands off.
    if (tree::TreeView::key(node) == kRootKey) {
        enableButton();
        setButtons({1, 5}, {});
    } else if (tree::TreeView::image(node) == kProjectImage) {
        setButtons({6, 7}, {1, 2, 3, 5});
    } else {
        setButtons({1, 2, 3, 5}, {6, 7, 9, 10, 11});
    }
}

// The target must be a folder or the root, and the root itself cannot move. The walk over the
// target's ancestors stops below the root; for root, A, B, C with A dragged onto C, it meets B,
// then A, which is the dragged node, so the move is refused.
bool Prj_Nav::MoveNode(tree::Node* dragged, tree::Node* target) {
    if (!dragged || !target) return false;
    if (tree::TreeView::value(target) != kFolderValue || tree::TreeView::key(dragged) == kRootKey) return false;
    if (tree::TreeView::key(target) != kRootKey) {
        for (tree::Node* up = tree::TreeView::parentNode(target); up && tree::TreeView::key(up) != kRootKey;
             up = tree::TreeView::parentNode(up)) {
            if (up == dragged) {
                forms::msgBox(this, u"この場所への移動はできません"_s);
                return false;
            }
        }
    }
    // The tree shows the move once the table has it.
    projectstore::move(PRJ_DB().AddrConn, tree::TreeView::key(dragged).toInt(), tree::TreeView::key(target).toInt());
    projectTree->moveNode(dragged, target);
    return true;
}

void Prj_Nav::windowActivated() {
    librarySplitter().splitter_init(this, projectTree, splitterBar, jobGrid);
    // The first activation after showNavigator only binds the splitter; each later one also reads
    // the current node's grid and buttons again.
    if (activatedOnce_) NodeClick(CurrentNode());
    activatedOnce_ = true;
}

void Prj_Nav::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only a gain of activation by a visible window counts, not its loss.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) windowActivated();
}

void Prj_Nav::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The toolbar spans the full width at its preferred height; the panes are laid out again only
    // while the splitter is bound to this window.
    toolBar->setGeometry(0, 0, width(), toolBar->sizeHint().height());
    SplitterState& s = librarySplitter();
    if (s.form == this) s.splitter_layout();
}

AccountBrowse& Prj_Nav::chooser() {
    // Made on first use and reused afterwards, so each later opening is the same window.
    if (!chooser_) chooser_ = new AccountBrowse(*this);
    return *chooser_;
}

// Once any dialog returns, the splitter is bound back to this window and the current node is read
// again, so the grid and buttons show what the dialog changed.
int Prj_Nav::showModal(QDialog* dialog) {
    const int result = forms::execModal(dialog);
    windowActivated();
    return result;
}

}  // namespace projects
