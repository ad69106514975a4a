/*
 * Implements the chooser that picks an account, a content or a condition set for the navigator's
 * current job row. The mode comes from flags in the shared PRJ_DB() state. prepare clears that
 * state's chosen fields and fills the tree and the detail grid for the mode, and nodeClick records
 * the clicked node in the same state and shows its details. onOk writes the choice into the job
 * row through projectstore::setChoice and starts the navigator's refresh timer. The splitter state
 * from librarySplitter() is bound to this dialog on construction, in prepare and on activation,
 * and is dropped on destruction only if it still points here.
 */
#include "lm_projects/JobItemChooser.h"

#include "lm_projects/ChooserTrees.h"
#include "lm_projects/ItemDetails.h"
#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"
#include "lm_projects/ProjectStore.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Timers.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/TreeWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace projects {
namespace {

int px(double twips) { return forms::twipsToPixels(twips); }

// The chosen text as the job row can hold it: a content's parts ("[…]") stay, its name is cut.
QString fitted(const QString& text) {
    // Example: a text of kNaiyouLength + 5 characters ending in "[HTML]" keeps its first
    // kNaiyouLength − 6 characters and then "[HTML]".
    if (text.size() <= projectstore::kNaiyouLength) return text;
    const qsizetype open = text.lastIndexOf(u'[');
    // A text that only starts with '[' is cut like plain text.
    const QString suffix = text.endsWith(u']') && open > 0 ? text.mid(open) : QString();
    return text.left(projectstore::kNaiyouLength - suffix.size()) + suffix;
}

}  // namespace

AccountBrowse::AccountBrowse(Prj_Nav& navigator) : QDialog(&navigator), navigator_(navigator) {
    setObjectName(u"AccountBrowse"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    setSizeGripEnabled(true);
    itemTree = forms::named(new tree::TreeView(this), u"itemTree"_s);
    // These keys match the pictures the chooser trees give their nodes.
    for (const auto& [key, picture] : {std::pair{u"open"_s, QStyle::SP_DirOpenIcon}, std::pair{u"close"_s, QStyle::SP_DirClosedIcon},
                                       std::pair{u"account"_s, QStyle::SP_FileIcon}, std::pair{u"cond"_s, QStyle::SP_FileDialogContentsView},
                                       std::pair{u"root"_s, QStyle::SP_ComputerIcon}})
        itemTree->setImage(key, style()->standardIcon(picture));
    connect(itemTree, &tree::TreeView::nodeClicked, this, [this](tree::Node* n) { nodeClick(n); });
    // A double-click goes straight to onOk, which confirms the node that the preceding click
    // recorded.
    connect(itemTree, &QTreeWidget::itemDoubleClicked, this, [this] { onOk(); });
    treewindow::installKeyRule(this, itemTree);

    splitterBar = forms::named(new QLabel(this), u"splitterBar"_s);
    attachSplitterBar(splitterBar, &librarySplitter);
    detailGrid = forms::named(new grid::FlexGrid(this), u"detailGrid"_s);
    detailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailGrid->dblClick = [this](int row, int) { itemdetails::toggleSection(*detailGrid, row); };
    // After any user resize the outline column is set back to its fixed width.
    detailGrid->afterUserResize = [this](int) { detailGrid->setColWidth(0, 300); };

    okButton = forms::named(new QPushButton(u"&OK"_s, this), u"okButton"_s);
    cancelButton = forms::named(new QPushButton(u"キャンセル(&C)"_s, this), u"cancelButton"_s);
    // Both buttons start at the same spot; resizeEvent moves them apart.
    for (QPushButton* b : {okButton, cancelButton}) b->setGeometry(0, px(120), px(1335), px(375));
    connect(okButton, &QPushButton::clicked, this, &AccountBrowse::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    resize(px(9000), px(6000));
    itemTree->move(0, px(600));
    try {
        AccountConn.open(PRJ_DB().BaseConnString);
    } catch (const std::exception&) {
        // The account tree then shows why when it is asked for.
    }
    bindSplitter();
    librarySplitter().splitter_layout();
}

AccountBrowse::~AccountBrowse() {
    SplitterState& s = librarySplitter();
    // Reset only while the state is still bound here, since another dialog may have taken it.
    if (s.form == this) s = SplitterState{};
}

void AccountBrowse::bindSplitter() { librarySplitter().splitter_init(this, itemTree, splitterBar, detailGrid); }

void AccountBrowse::choose() {
    prepare();
    forms::execModal(this);
}

void AccountBrowse::prepare() {
    LibraryState& lib = PRJ_DB();
    bindSplitter();
    // Every opening starts with no choice: what was clicked for another row is never stored for this one.
    lib.ChosenAccountNo.clear();
    lib.ChosenAccountName.clear();
    lib.ChosenContentNo.clear();
    lib.ChosenContentName.clear();
    lib.ChosenSelectNo.clear();
    lib.ChosenFolderName.clear();
    forms::runReported(this, [&] {
        // Account mode wins if both flags are set; with neither flag set the dialog chooses
        // condition sets.
        if (lib.ChooserAccountMode) {
            setWindowTitle(u"アカウント一覧"_s);
            itemdetails::prepareItemGrid(*detailGrid, u"アカウント"_s);
            choosertrees::fillAccounts(*itemTree, AccountConn);
        } else if (lib.ChooserContentMode) {
            setWindowTitle(u"コンテンツ書庫一覧"_s);
            itemdetails::prepareItemGrid(*detailGrid, u"コンテンツ"_s);
            choosertrees::fillContents(*itemTree, lib.AddrConn);
        } else {
            setWindowTitle(u"抽出条件一覧"_s);
            itemdetails::prepareConditionGrid(*detailGrid);
            choosertrees::fillFolders(*itemTree, lib.AddrConn);
        }
    });
    bindSplitter();
}

void AccountBrowse::nodeClick(tree::Node* n) {
    if (!n) return;
    LibraryState& lib = PRJ_DB();
    const QString key = tree::TreeView::key(n);
    // In every mode ChosenAccountNo holds the node's key and marks that a chooseable node is
    // chosen; onOk tests it in all three modes.
    if (tree::TreeView::image(n) == choosertrees::kChooseable) {
        lib.ChosenAccountNo = key;
        lib.ChosenAccountName = lib.ChosenFolderName = lib.ChosenContentName = tree::TreeView::text(n);
    } else {
        // A folder click clears the choice but leaves ChosenContentNo or ChosenSelectNo from an
        // earlier click.
        lib.ChosenAccountNo.clear();
        lib.ChosenAccountName.clear();
    }
    // The details are a view: a failure leaves what they showed.
    try {
        if (lib.ChooserAccountMode) {
            itemdetails::ShowAccountDetail(*detailGrid, AccountConn, lib.ChosenAccountNo);
        } else if (lib.ChooserContentMode) {
            // The content number comes from the folder row the node stands for, not from the node
            // key itself.
            const QVariant content = lib.AddrConn.scalar(u"SELECT CONTENT_NO FROM C_FOLDER WHERE C_FOLDER_NO=?"_s, {key.toInt()});
            if (content.isValid()) {
                lib.ChosenContentNo = content.toString();
                itemdetails::ShowContentDetail(*detailGrid, lib.AddrConn, lib.ChosenContentNo, lib.ChosenContentName);
            }
        } else {
            const QVariant set = lib.AddrConn.scalar(u"SELECT SELECT_NO FROM FOLDER WHERE FOLDER_NO=?"_s, {key.toInt()});
            if (set.isValid()) {
                lib.ChosenSelectNo = set.toString();
                itemdetails::ShowConditionDetail(*detailGrid, lib.AddrConn, lib.ChosenSelectNo);
            } else {
                // A folder with no row found counts as the whole data, set number 0.
                lib.ChosenSelectNo = u"0"_s;
            }
        }
    } catch (const std::exception&) {
    }
}

void AccountBrowse::onOk() {
    LibraryState& lib = PRJ_DB();
    tree::Node* selected = itemTree->selectedNode();
    QString name;
    QString number;
    if (lib.ChooserAccountMode || lib.ChooserContentMode) {
        if (lib.ChosenAccountNo.isEmpty() || !selected) {
            forms::msgBox(this, lib.ChooserAccountMode ? u"アカウントを選択してください。"_s : u"コンテンツを選択してください。"_s,
                          forms::Buttons::Ok, forms::Icon::Information);
            return;
        }
        name = lib.ChooserAccountMode ? lib.ChosenAccountName : lib.ChosenContentName;
        number = lib.ChooserAccountMode ? lib.ChosenAccountNo : lib.ChosenContentNo;
    } else if (selected && tree::TreeView::key(selected) == u"0"_s) {
        lib.ChosenSelectNo = u"0"_s;
        lib.ChosenFolderName = u"全てのデータ"_s;
        name = lib.ChosenFolderName;
        number = lib.ChosenSelectNo;
    } else {
        // A folder without a condition set is no target: only the root stands for every address.
        if (lib.ChosenAccountNo.isEmpty() || !selected) {
            forms::msgBox(this, u"抽出条件を選択してください。"_s, forms::Buttons::Ok, forms::Icon::Information);
            return;
        }
        name = lib.ChosenFolderName;
        number = lib.ChosenSelectNo;
    }
    const int row = navigator_.jobGrid->row();
    // With no current job row or no number the dialog stays open without a word; for example, when
    // a content node's row gave no CONTENT_NO.
    if (row < 0 || number.isEmpty()) return;
    try {
        // The project and process numbers come from the job row's cells; a number that is not
        // numeric is written as 0.
        projectstore::setChoice(lib.AddrConn, navigator_.jobGrid->textMatrix(row, Prj_Nav::ColProject).toInt(),
                                navigator_.jobGrid->textMatrix(row, Prj_Nav::ColSyoriNo).toInt(), fitted(name), number.toInt());
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    // The refresh is started only after a successful write; a failure is reported and the dialog
    // stays open.
    navigator_.refreshTimer->setEnabled(true);
    accept();
}

void AccountBrowse::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Taking the splitter back on activation rebinds it to this dialog after another window has
    // used it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) bindSplitter();
}

void AccountBrowse::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const double w = forms::pixelsToTwips(width());
    okButton->move(px(w - 3300), px(120));
    cancelButton->move(px(w - 1800), px(120));
    SplitterState& s = librarySplitter();
    // The layout is applied only while the shared splitter is bound to this dialog.
    if (s.form == this) s.splitter_layout();
}

}  // namespace projects
