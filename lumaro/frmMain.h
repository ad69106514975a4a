#pragma once

#include <QHash>
#include <QMainWindow>

#include <functional>

#include "lm_dataxfer/lm_dataxfer.h"
#include "lumaro/AddressList.h"
#include "platform/tree/TreeView.h"

class QAction;
class QLabel;
namespace grid {
class FlexGrid;
}
class QToolBar;
class TreeDragDrop;

namespace forms {
class KeyPreview;
class OneShotTimer;
}  // namespace forms

// What the main window's data controls hold for everyone who needs them: the connection string
// (ConStr of the open book in db, BasConStr of base.mdb in base) and the record source.
struct DataControl {
    QString ConnectionString;
    QString RecordSource;
};

// The main window: menus, toolbar, the tree and grid panes with their splitter, and the book that is open.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load step. commandLine names a book to open at once ("" for none). Throws db::Error when
    // base.mdb cannot be opened: the program cannot run without it.
    void Load(const QString& commandLine);

    DataControl db;
    DataControl base;
    // The condition set whose addresses the list shows (0: all); what the send, content and other
    // windows take as the current selection. It changes only once its list has been read.
    int SelectedCond = 0;
    int NowImeMode = 0;

    // Lays out the panes around the splitter at x twips from the left, clamped to 1500 .. width - 1500.
    void SizeControls(double& x);

    // The address grid: the field columns laid out from FIELD, and a re-query 500 ms from now.
    void SetList();
    void StartListRequery();
    AddressList& addressList() { return list_; }

    void OpenDatabase(const QString& path);
    void SetMenuEnabled(bool flag);
    void SetMenuForRoot();
    void SetMenuForFolder();
    void SetMenuForCondition();

    // The folder and condition tree.
    void InitTree();
    void AddTreeNode(bool isCondition, int parent, int number, const QString& title, int selectNo);
    void UpdateTreeNode(int number, const QString& title);
    void RemoveTreeNode(int number);
    void MoveNode(tree::Node* dragged, tree::Node* target);
    void NodeClick(tree::Node* node);
    TreeDragDrop* dragDrop() const { return dragDrop_; }

    // The menu item of that name (mnuFileOpenDatabase …) and the toolbar button of that key (Open …).
    QAction* menuItem(const QString& name) const;
    QAction* toolButton(const QString& key) const;
    // Runs what the toolbar button of that key runs; an unknown key does nothing.
    void toolbarClick(const QString& key);

    double splitterPosition() const { return splitterTwips_; }

    QToolBar* tbToolBar = nullptr;
    QWidget* picTitles = nullptr;
    QLabel* lblTitle[2] = {nullptr, nullptr};
    tree::TreeView* tvTreeView = nullptr;
    QWidget* imgSplitter = nullptr;
    QWidget* picSplitter = nullptr;
    grid::FlexGrid* lvListView = nullptr;
    forms::OneShotTimer* TimerForEntry = nullptr;
    forms::OneShotTimer* TimerForTree = nullptr;

    // Commands.
    void mnuFileOpenDatabase_Click();
    void mnuFileCloseDatabase_Click();
    void mnuFileBeforeDatabase_Click();
    void mnuFileQuit_Click();
    void mnuEnvPassword_Click();
    void mnuEnvSetenv_Click();
    void mnuEnvFax_Click();
    void mnuHelpAbout_Click();
    void mnuHelpApp_Click();
    void mnuEditMakeFolder_Click();
    void mnuEditUpdateFolder_Click();
    void mnuEditDeleteFolder_Click();
    void mnuEditAddSelectCond_Click();
    void mnuEditUpdateSelectCond_Click();
    void mnuEditSetMark_Click();
    void mnuEditDeleteMark_Click();
    void mnuEditAllSetMark_Click();
    void mnuEditAllDeleteMark_Click();
    void mnuEditSearch_Click();
    void mnuEditAddRecord_Click();
    void mnuEditUpdateRecord_Click();
    void mnuEditDeleteRecord_Click();
    void mnuToolMakeDatabase_Click();
    void mnuContentBookbox_Click();
    void mnuSendBox_Click();
    void mnuContentMakeReplace_Click();
    void mnuEnvDispField_Click();
    void mnuEnvMailAccount_Click();
    void mnuToolProject_Click();
    void mnuSendMail_Click();
    void mnuSendFax_Click();
    void mnuSendDoc_Click();
    void mnuFilePrintRecord_Click();
    void mnuFilePrintAddress_Click();
    void mnuFileImport_Click();
    void mnuToolDbMerge_Click();
    void mnuFileExport_Click();
    // The address transfer, kept with the window: what one transfer leaves is there for the next.
    Mio& transfer() { return transfer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPanes();
    void buildStatusBar();
    void addCommand(const QString& name, std::function<void()> handler);
    void runCommand(const QString& name);
    void runGuarded(const std::function<void()>& action);
    void reportFailure(const QString& reason);  // "異常な状態が発生しました" with the reason
    void setCommandEnabled(const QString& menuName, const QString& buttonKey, bool on);
    void setMenuForNode(int kind);  // 0 root, 1 folder, 2 condition set
    // Asks the password of the book of db.ConnectionString when it has one; false (the string cleared)
    // when the prompt was cancelled. The password typed is left in typed.
    bool passBookPassword(QString* typed = nullptr);
    static const QString& databaseFilter();
    void restorePosition();
    void savePosition();
    void LoadFolderChildren(int parent);
    void setNodeLook(tree::Node* n, bool isRoot);
    int selectedKey() const;
    // Lists the addresses of the condition set (0: all) and makes it the selection; throws, the list and
    // the selection left as they were, when the set cannot be listed.
    void showSelection(int selectNo);
    void RefreshList();
    // An address the entry window stored (0: none, nothing to do), seen at `row`: the list shows it
    // changed in its place, keeping its other rows, the selection and the scroll place.
    void showSavedAddress(int number, int row = -1);
    void InitList();
    bool listReadable();
    // The book last opened with its rows shown (the one 前回のﾃﾞｰﾀﾍﾞｰｽを開く opens); empty when none.
    QString lastBook();
    // The stored widths; a column the user never sized fits its caption and first rows (keepWider: never
    // narrower than it is).
    void LoadColumnWidths(bool keepWider = false);
    void sortByColumn(int col);
    void listSelectionChanged();
    void setSelectedMarks(bool mark);

    QHash<QString, QAction*> menuItems_;
    QHash<QString, QAction*> toolButtons_;
    QHash<QString, std::function<void()>> commands_;
    QHash<QString, QString> buttonCommands_;  // toolbar key -> menu item
    forms::KeyPreview* keyPreview_ = nullptr;
    TreeDragDrop* dragDrop_ = nullptr;
    AddressList list_;                  // the rows of the data control db
    QHash<QString, QChar> sortMemo_;    // per column key: 'A' or 'D', the next header click's order
    bool splitterMoving_ = false;
    double splitterTwips_ = 2640;
    QString dialogFileName_;  // the file dialogs start with the name chosen last in either
    Mio transfer_;
};
