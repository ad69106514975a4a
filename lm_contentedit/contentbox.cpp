/*
 * Asks for an item name through NameDialog and, on OK, either renames the selected item in the
 * store and its tree label, or creates a new item under the selected node and adds its node to the
 * tree.
 */
#include "lm_contentedit/contentbox.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/content.h"
#include "platform/forms/ReportFailure.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

contentbox::contentbox(content& library)
    : NameDialog(library, u"contentbox"_s, u"コンテンツBOXの作成"_s, u"コンテンツ名"_s, 1230) {
    // Taken before any edit, so folder_name is the old name that begins the label.
    folder_name = storedName_;
}

void contentbox::onOk() {
    const QString name = checkedName(u"コンテンツ名は必須です。"_s, u"コンテンツ名が長すぎます"_s);
    // An empty result stops here with nothing written and the dialog still open.
    if (name.isEmpty()) return;
    try {
        if (library_.mode == content::Mode::Rename) {
            contentstore::rename(library_.conn, library_.selectedKey.toInt(), name);
            if (tree::Node* n = library_.contentTree->node(library_.selectedKey)) {
                const QString label = tree::TreeView::text(n);
                // For example, label "Memo[T]" with stored name "Memo" and new name "Plan" becomes
                // "Plan[T]"; a label that does not begin with the old name becomes the new name
                // alone.
                const QString suffix = label.startsWith(folder_name) ? label.mid(folder_name.size()) : QString();
                tree::TreeView::setText(n, name + suffix);
            }
        } else if (library_.mode == content::Mode::NewItem) {
            const contentstore::Item item = contentstore::createItem(library_.conn, library_.selectedKey.toInt(), name);
            library_.addItemNode(library_.selectedKey, item.folderNo, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        // Returning before accept keeps the dialog open so the user can try again.
        return;
    }
    accept();
}
