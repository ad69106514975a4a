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
        if (library_.basAU == u"1"_s) {
            const int no = contentstore::createFolder(library_.conn, library_.basNodeKey.toInt(), name);
            library_.addFolderNode(library_.basNodeKey, no, name);
        } else if (library_.basAU == u"4"_s) {
            contentstore::rename(library_.conn, library_.basNodeKey.toInt(), name);
            if (tree::Node* n = library_.contentTree->node(library_.basNodeKey)) tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
