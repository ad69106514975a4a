#pragma once

#include "lm_substedit/lm_substedit_export.h"
#include "substitution/ReplaceStore.h"
#include "platform/tree/TreeView.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QToolBar;
class replaceForm;

// The definition editor "置換の設定": one substitution definition's keyword, remark and decision tree
// of field tests, branches and result values. Opened modally by the substitution list in its mode
// (new, stored or copied definition) on the list's f_replace_no and f_replace_m_no. Its public members are
// the state its dialogs read and write.
class LM_SUBSTEDIT_EXPORT replace_create : public QDialog {
    Q_OBJECT
  public:
    explicit replace_create(replaceForm& list);
    ~replace_create() override;

    replaceForm& list;  // the library's state: conn, store, selectedKey, mode, f_replace_no …

    int up_replace_no = 0;     // the definition whose title and remark are edited
    QString f_attr;            // ATTR of the field of the selected field test
    QString f_fieldname;       // FIELD_NAME of that field
    int f_replace_cond_no = 0;  // the condition set a condition dialog edits
    qint16 f_cond_value = 0;    // 1: the selected branch's conditions are edited; 0: a new branch is made
    qint16 r_value = 0;         // 1: the result value dialog changes the selected value
    int sno_current = 0;        // SNO of the condition set's next new row
    bool cond_mode = false;     // the condition set opened already holds rows of its kind

    QToolBar* toolBar = nullptr;
    tree::TreeView* definitionTree = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* commentEdit = nullptr;
    // A toolbar button by its key: addr_set cond_set cond_val_set del_set exit.
    QAction* button(const QString& key) const;

    void disableCommands();  // every command button off but close, and no node shown selected
    void init_tree();        // rebuilds the tree from the book; the root selected for the commands
    void afterDialog();      // a condition or value dialog's close: the toolbar reset and the tree rebuilt
    void nodeClick(tree::Node* n);
    void buttonClick(const QString& key);

    // --- commands
    void addr_set();      // the field test dialog
    void cond_set();      // a new branch under the selected field test, or the selected branch's conditions
    void cond_val_set();  // the result value of the selected node
    void del_set();       // deletes the selected node with everything below it
    void exit();          // checks and saves the title and remark, then closes
    // The otherwise branch "以外" under the selected field test; it becomes the list's addedNode.
    void addOtherwiseBranch();
    // The new ordinary branch on f_replace_cond_no under the selected field test, with the otherwise branch
    // when it is the test's first; with onlyOne (a yes/no test) none once the test has its two branches.
    void addConditionBranch(bool onlyOne);
    // False when the definition could not be read or copied (the failure shown): nothing to edit.
    bool loaded() const { return loaded_; }

  private:
    void buildToolBar();
    void load();
    tree::Node* addDecisionNode(const ReplaceNode& row);
    QString conditionCaption(const ReplaceNode& row);
    void enableButtons(const QString& pattern);  // one character a command button, in toolbar order
    void refuseTitle(const QString& message);
    void openConditionDialog();

    bool loaded_ = false;
};
