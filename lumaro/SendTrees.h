#pragma once

#include <QString>

namespace tree {
class TreeView;
}

// The content and account trees of the send set-up dialogs. Each node's value is the content or
// account number of an item, "0" for the root and folders; the images are keys of the tree's own
// image list. Every row shows: one whose parent comes later in the order is placed after it, and one
// whose parent is missing goes under the root.
namespace basCommon {

// The content library of the book: root "ｺﾝﾃﾝﾂ書庫", folders, and items labelled with their parts.
void LoadContentTree(tree::TreeView& tree, const QString& connectionString, const QString& rootImage,
                     const QString& openImage, const QString& closedImage, const QString& itemImage);
// The accounts of base.mdb: root "ｱｶｳﾝﾄ", folders (KIND 'F') and accounts.
void LoadAccountTree(tree::TreeView& tree, const QString& baseConnectionString, const QString& rootImage,
                     const QString& openImage, const QString& closedImage, const QString& itemImage);

}  // namespace basCommon
