#pragma once

#include <QString>

class QComboBox;
class QDialog;
class QListWidget;
namespace db {
class Connection;
}
namespace forms {
class KeyPreview;
}
namespace tree {
class TreeView;
}

// What the mail and fax set-up dialogs share beyond their trees.
namespace sendsetup {

// The set-up dialogs' own messages.
inline const QString kNothingChosen = QStringLiteral("必要な情報が選択されていません");
inline const QString kNoTarget = QStringLiteral("対象レコードが存在しません");

// The content and account trees of the main window's book and base.mdb, each at its root; Ctrl+C, Ctrl+V
// and Ctrl+X never reach them. Returns the dialog's key filter.
forms::KeyPreview* loadTrees(QDialog* dialog, tree::TreeView* contentTree, tree::TreeView* accountTree);
// The three mark modes, the first chosen.
void fillSelectModes(QComboBox* combo);
// The images the trees' loaders name: "all", "open", "close", "contents", "account".
void setTreeImages(tree::TreeView* tree);
// The value of the tree's current node: 0 for none, the root or a folder.
int selectedValue(const tree::TreeView* tree);
// The six lines of an account (name, mail address, office, section, telephone, fax), or none.
void showAccount(QListWidget* list, db::Connection& base, int accountNo);

}  // namespace sendsetup
