#pragma once

#include "lm_accountdlg/AccountStore.h"
#include "lm_accountdlg/lm_accountdlg_export.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QAction;
class QToolBar;
class TreeDragDrop;

// The builder's template editor has windows of the same names: these live in a namespace of their own.
namespace accountdlg {

class AccountAdd;
class Sign;

// The account tree window: folders and accounts of ACCOUNT under the root "ｱｶｳﾝﾄ", the toolbar that
// creates, renames, copies and deletes them, renaming in place (F2) and moving by drag-and-drop. One at a
// time, modal; its public members are the state the library's other windows work with.
class LM_ACCOUNTDLG_EXPORT AccountBrowse : public QDialog {
    Q_OBJECT
public:
    AccountBrowse();
    ~AccountBrowse() override;
    static AccountBrowse* current();  // the open window, or nullptr

    // Keeps connStr and shows the window modally; returns when it has closed.
    void showAccountForm(const QString& connStr);

    // The command that opened the folder dialog or the account editor.
    enum class Mode { None, NewFolder, RenameFolder, NewAccount, UpdateAccount, CopyAccount };

    db::Connection conn;                                   // the window's connection to base.mdb
    std::optional<accountstore::Account> selectedAccount;  // read for update or copy
    tree::Node* addedNode = nullptr;
    QString selectedKey;  // the node clicked last ("0" the root; "" none)
    Mode mode = Mode::None;
    QString connectionString;

    tree::TreeView* accountTree = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* button(const QString& key) const;  // addf updatef delf add update copy del close

    Sign& sign();  // the signature window, kept (hidden) until this window goes

    void enableRootCommands();  // the root's buttons
    void disableCommands();     // every command button off (close stays), no node shown selected
    void DeleteChild(const QString& P_ID);
    void FillAccountEditor(AccountAdd& editor);
    // The parent of a new account: the folder clicked, the root, or the folder of the account clicked.
    int newAccountParent();

    // The nodes the dialogs add under the node of parentKey, made addedNode with their parent expanded.
    tree::Node* addFolderNode(const QString& parentKey, int no, const QString& name);
    tree::Node* addAccountNode(const QString& parentKey, int no, const QString& name);

    void nodeClick(tree::Node* n);
    void buttonClick(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void InitAccountTree();
    void LoadAccountChildren(int parent);
    void onLabelEdited(tree::Node* n, const QString& newText, bool* cancel);
    void enableButtons(const QString& pattern);  // one character a command button, in toolbar order

    void openFolderDialog(Mode folderMode, const QString& caption);
    void openEditor(Mode editorMode, const QString& caption);
    void deleteNode();

    TreeDragDrop* drag_ = nullptr;
    Sign* sign_ = nullptr;
};

}  // namespace accountdlg
