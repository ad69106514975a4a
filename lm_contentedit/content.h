#pragma once

#include "lm_contentedit/lm_contentedit_export.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QToolBar;
class TreeDragDrop;

// The content library window: the tree of content folders and items under the root "コンテンツ書庫",
// with the toolbar that creates, renames, copies and deletes them and opens an item's editors. One
// window at a time, modeless; it deletes itself when closed and then shows the caller's window again.
// Its public members are the library's state, which the library's other windows read and write.
class LM_CONTENTEDIT_EXPORT content : public QWidget {
    Q_OBJECT
public:
    // Opens the library on the book of connectionString and shows it; owner is shown again when it
    // closes. Throws db::Error when the book cannot be opened (nothing is shown then).
    static content* open(const QString& connectionString, const QString& sqlString, const QString& cgiAddress,
                         QWidget* owner);
    static content* current();  // the open library window, or nullptr

    // The command that opened the window the library shows now; the palettes insert by it.
    enum class Mode { None, NewFolder, NewItem, Rename, Delete, Text, Html, Word, PageEditor };

    db::Connection conn;           // the library's one connection
    QString selectedKey = QStringLiteral("0");  // the selected node: "0" the root, else its C_FOLDER_NO
    Mode mode = Mode::None;
    QString tree_type;             // the selected node's kind: "0" root, "F" folder, "C" item
    int f_content_no = 0;          // the selected node's CONTENT_NO
    QString connect_db_string;
    QString content_sql_string;    // the addresses chosen in the main window, for the preview
    QString CgiAddress;            // the questionnaire address, for the page editor
    QPointer<QWidget> thisHandle;  // the caller's window
    tree::Node* addedNode = nullptr;
    tree::Node* clickedNode = nullptr;

    tree::TreeView* contentTree = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* button(const QString& key) const;  // by its key: folder add update copy del text html doc preview close

    void disableCommands();  // every command button off but close, and no node shown selected
    void init_form();        // rebuilds the tree; only folder and close stay enabled

    // The nodes the dialogs add: a folder (value "0") or an item (no value) under the node of parentKey.
    tree::Node* addFolderNode(const QString& parentKey, int folderNo, const QString& name);
    tree::Node* addItemNode(const QString& parentKey, int folderNo, const QString& label);

    bool isClosing() const { return closing_; }  // its close has begun: the windows it closes leave it be

    void nodeClick(tree::Node* n);
    void buttonClick(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    content();
    void buildToolBar();
    void load_tree(int parent);
    void setLook(tree::Node* n, const QColor& color);
    void enableButtons(const QString& pattern);  // one character a button, in toolbar order

    void newFolder();
    void newItem();
    void renameNode();
    void copyItem();
    void deleteNode();
    void preview();

    TreeDragDrop* drag_ = nullptr;
    bool closing_ = false;
};
