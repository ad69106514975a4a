/*
 * The folder version of the name dialog. On OK it creates a folder under the selected node and
 * adds its tree node with the number the store returns, or it renames the selected folder in the
 * store and the tree. A failure is reported and keeps the dialog open.
 */
#include "lm_contentedit/contentfolder.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/content.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

contentfolder::contentfolder(content& library)
    : NameDialog(library, u"contentfolder"_s, u"コンテンツフォルダの作成"_s, u"フォルダ名"_s, 1245) {}

void contentfolder::onOk() {
    const QString name = checkedName(u"コンテンツフォルダ名が必須です。"_s, u"コンテンツフォルダが文字列長すぎます"_s);
    if (name.isEmpty()) return;
    try {
        if (library_.mode == content::Mode::NewFolder) {
            const int no = contentstore::createFolder(library_.conn, library_.selectedKey.toInt(), name);
            library_.addFolderNode(library_.selectedKey, no, name);
        } else if (library_.mode == content::Mode::Rename) {
            contentstore::rename(library_.conn, library_.selectedKey.toInt(), name);
            // Unlike an item, a folder's label is replaced whole, with no suffix kept.
            if (tree::Node* n = library_.contentTree->node(library_.selectedKey)) tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
