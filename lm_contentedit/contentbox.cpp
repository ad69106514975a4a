#include "lm_contentedit/contentbox.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/content.h"
#include "platform/forms/ReportFailure.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

contentbox::contentbox(content& library)
    : NameDialog(library, u"contentbox"_s, u"コンテンツBOXの作成"_s, u"コンテンツ名"_s, 1230) {
    folder_name = storedName_;
}

void contentbox::onOk() {
    const QString name = checkedName(u"コンテンツ名は必須です。"_s, u"コンテンツ名が長すぎます"_s);
    if (name.isEmpty()) return;
    try {
        if (library_.basAU == u"4"_s) {
            contentstore::rename(library_.conn, library_.basNodeKey.toInt(), name);
            if (tree::Node* n = library_.contentTree->node(library_.basNodeKey)) {
                const QString label = tree::TreeView::text(n);
                const QString suffix = label.startsWith(folder_name) ? label.mid(folder_name.size()) : QString();
                tree::TreeView::setText(n, name + suffix);
            }
        } else if (library_.basAU == u"3"_s) {
            const contentstore::Item item = contentstore::createItem(library_.conn, library_.basNodeKey.toInt(), name);
            library_.addItemNode(library_.basNodeKey, item.folderNo, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
