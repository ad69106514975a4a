#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QString>

namespace db {
class Connection;
}
namespace tree {
class TreeView;
}

// The item chooser's three trees. Every node's key is its row's number, the root's "0"; a chooseable
// node has the image "account". Rows whose parent is no node of the tree show under the root.
namespace choosertrees {

inline const QString kChooseable = QStringLiteral("account");

// The accounts of base.mdb under "ｱｶｳﾝﾄ": folders and accounts ('A', chooseable).
LM_PROJECTS_EXPORT void fillAccounts(tree::TreeView& tree, db::Connection& base);
// The content library under "コンテンツ書庫": folders ('F') and items ('C', chooseable) named with their
// parts ("[テキスト/HTML/文書]"); rows of other kinds give no node.
LM_PROJECTS_EXPORT void fillContents(tree::TreeView& tree, db::Connection& book);
// The address folders under "全データ"; a folder with a condition set is chooseable.
LM_PROJECTS_EXPORT void fillFolders(tree::TreeView& tree, db::Connection& book);

// The parts of a content as the chooser names them: "[テキスト/HTML/文書]", "" for none or no row.
LM_PROJECTS_EXPORT QString partSuffix(db::Connection& book, int contentNo);

}  // namespace choosertrees
