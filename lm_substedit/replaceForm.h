#pragma once

#include "lm_substedit/lm_substedit_export.h"
#include "substitution/ReplaceStore.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QDialog>

class QAction;
class QLabel;
class QToolBar;
class TreeDragDrop;

// The substitution list "置換タイトル一覧": the folders and definitions of a book as one tree under
// "条件設定", with the toolbar that creates, renames and deletes folders, creates, edits, copies and
// deletes definitions, and drag-and-drop onto folders and the root. Shown modally by replaceClass. Its
// public members are the library's state, which the folder dialog and the definition editor read and write.
class LM_SUBSTEDIT_EXPORT replaceForm : public QDialog {
    Q_OBJECT
  public:
    replaceForm();
    ~replaceForm() override;

    // The command that opened the folder dialog or the definition editor.
    enum class Mode { None, NewFolder, RenameFolder, NewDefinition, EditDefinition, CopyDefinition };

    db::Connection conn;                       // the library's one connection
    ReplaceStore store{conn};                  // the substitution tables on it
    QString selectedKey = QStringLiteral("0");  // the selected node: "0" the root, else its REPLACE_NO
    Mode mode = Mode::None;
    int f_replace_no = 0;    // the definition handed to the editor
    int f_replace_m_no = 0;  // the top-node number of that definition
    QString connect_db_string;
    tree::Node* addedNode = nullptr;  // the root after a load
    tree::Node* clickedNode = nullptr;

    QToolBar* toolBar = nullptr;
    tree::TreeView* definitionTree = nullptr;
    QLabel* commentLabel = nullptr;  // the remark of the node clicked
    // A toolbar button by its key: addf updatef delf add update copy del close.
    QAction* button(const QString& key) const;

    void disableCommands();  // every command button off but close, and no node shown selected
    void init_form();        // rebuilds the tree from the book; every command button off
    // Deletes the row of P_ID (a REPLACE_NO as text) with every row below it and their decision trees,
    // in one transaction. Throws db::Error and leaves every row when a statement fails.
    void DeleteChild(const QString& P_ID);
    // The node of a new folder under the node of parentKey; it becomes addedNode.
    tree::Node* addFolderNode(const QString& parentKey, int replaceNo, const QString& name);

    void nodeClick(tree::Node* n);
    void buttonClick(const QString& key);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildToolBar();
    void load_tree(int parent);
    tree::Node* addNode(const ReplaceEntry& row);
    void setLook(tree::Node* n, const QColor& color);
    void enableButtons(const QString& pattern);  // one character a command button, in toolbar order

    void folderDialog(Mode folderMode, const QString& caption);
    void newDefinition();
    void openDefinition(Mode definitionMode);
    void deleteSelected();

    TreeDragDrop* drag_ = nullptr;
};
