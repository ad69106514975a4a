#pragma once

class QListWidget;
namespace db {
class Connection;
}
namespace tree {
class TreeView;
}

// What the mail and fax set-up dialogs share beyond their trees.
namespace sendsetup {

// The images the trees' loaders name: "all", "open", "close", "contents", "account".
void setTreeImages(tree::TreeView* tree);
// The value of the tree's current node: 0 for none, the root or a folder.
int selectedValue(const tree::TreeView* tree);
// The six lines of an account (name, mail address, office, section, telephone, fax), or none.
void showAccount(QListWidget* list, db::Connection& base, int accountNo);

}  // namespace sendsetup
