#pragma once

#include <QDialog>
#include <QString>
#include <QTreeWidgetItem>

#include "lm_dbbuild/lm_dbbuild_export.h"
#include "platform/db/Connection.h"

namespace tree {
class DragTracker;
}

class QAction;
class QToolBar;

namespace tree {
class TreeView;
}
class AccountAdd;
class FolderAdd;

// The field template editor: the tree of TEMP_FIELD in the base database, with a toolbar to add,
// retitle, modify, copy and delete folders and items, label edit and drag and drop.
class LM_DBBUILD_EXPORT AccountBrowse : public QDialog {
    Q_OBJECT

  public:
    // Shows the editor modally over owner on the base database of conn; returns when it has closed.
    static void showAccountForm(QWidget* owner, const QString& conn);

    explicit AccountBrowse(const QString& conn, QWidget* parent = nullptr);
    ~AccountBrowse() override;

    // Opens the connection unless open, and rebuilds the tree from TEMP_FIELD.
    void connectDB(const QString& DBStr);

    db::Connection TemplateConn;
    QString SelectedKey;  // "0" the root, else FIELD_NO; "" until a node is clicked
    QString EditMode;     // the toolbar index of the dialog command being opened
    QTreeWidgetItem* LastNode = nullptr;

    tree::TreeView* templateTree;
    QToolBar* toolBar;
    QAction* toolButtons[12] = {};  // by index; separators stay null

    // Adds a node as the last child of parent, styled as a folder ("close") or an item ("f1", "f2").
    QTreeWidgetItem* addTemplateNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                     const QString& picture);

    static bool isItem(const QTreeWidgetItem* n);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onNodeClicked(QTreeWidgetItem* n);
    void enableForRoot();
    void disableAllButClose();
    void enableFor(const QString& pattern);
    void onToolButton(int index);
    void deleteFolder();
    void deleteItem();
    void deleteNode(bool (*protectedRow)(db::Connection&, int), const QString& refusal);
    void openItemEditor(const QString& mode);
    void onLabelEdited(QTreeWidgetItem* n, const QString& newText, bool* cancel);
    void onDropped(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void showDatabaseError();

    QString connStr_;
    tree::DragTracker* drag_ = nullptr;
};
