// The toolbar commands of the content library window.
#include "lm_contentedit/content.h"

#include "lm_contentedit/ContentEditors.h"
#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/MailPreview.h"
#include "lm_contentedit/contentbox.h"
#include "lm_contentedit/contentdel.h"
#include "lm_contentedit/contentfolder.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

// Dispatches a toolbar key. The three editor keys set mode before opening their editor, so palette
// keywords go to the matching editor. An unknown key does nothing.
void content::buttonClick(const QString& key) {
    if (key == u"folder"_s) newFolder();
    else if (key == u"add"_s) newItem();
    else if (key == u"update"_s) renameNode();
    else if (key == u"copy"_s) copyItem();
    else if (key == u"del"_s) deleteNode();
    else if (key == u"text"_s) {
        mode = Mode::Text;
        contenteditors::openText(*this);
    } else if (key == u"html"_s) {
        mode = Mode::Html;
        contenteditors::openHtml(*this);
    } else if (key == u"doc"_s) {
        mode = Mode::Word;
        contenteditors::openWord(*this);
    } else if (key == u"preview"_s) {
        preview();
    } else if (key == u"close"_s) {
        close();
    }
}

// The dialog runs modally. Whatever it did, the buttons are switched off and the selection cleared
// afterwards, so the next command needs a new click.
void content::newFolder() {
    mode = Mode::NewFolder;
    contentfolder dialog(*this);
    forms::execModal(&dialog);
    disableCommands();
}

void content::newItem() {
    mode = Mode::NewItem;
    contentbox dialog(*this);
    forms::execModal(&dialog);
    disableCommands();
}

void content::renameNode() {
    mode = Mode::Rename;
    // Only an item uses the item dialog; a folder, or any other tree_type, gets the folder dialog,
    // and each is retitled for renaming.
    if (tree_type == u"C"_s) {
        contentbox dialog(*this);
        dialog.setWindowTitle(u"コンテンツBOX名の変更"_s);
        forms::execModal(&dialog);
    } else {
        contentfolder dialog(*this);
        dialog.setWindowTitle(u"コンテンツフォルダの変更"_s);
        forms::execModal(&dialog);
    }
    disableCommands();
}

// Copies the selected item in the book, then adds a node for the copy under the parent the book
// records for it. The label reuses the clicked node's text, else rebuilds name plus kind suffix.
// Mode is left as it was.
void content::copyItem() {
    try {
        const contentstore::Item copy = contentstore::copyItem(conn, selectedKey.toInt());
        const std::optional<contentstore::Node> row = contentstore::node(conn, copy.folderNo);
        if (!row) return;
        const QString label =
            clickedNode ? tree::TreeView::text(clickedNode) : row->name + contentstore::kindSuffix(conn, copy.contentNo);
        addItemNode(QString::number(row->parentNo), copy.folderNo, label);
    } catch (const std::exception& e) {
        // The copy's own message, under the library's name; nothing of the copy was kept.
        forms::titledMsgBox(this, u"lm_contentedit"_s, QString::fromUtf8(e.what()));
    }
}

void content::deleteNode() {
    mode = Mode::Delete;
    // holdsNodes is true when the tree has more than a bare root: several top-level nodes, or one
    // with children.
    const bool holdsNodes = contentTree->topLevelItemCount() > 1 ||
                            (contentTree->topLevelItemCount() == 1 && contentTree->topLevelItem(0)->childCount() > 0);
    // The root is never deleted. An item goes through the contentdel dialog; a folder, after an OK
    // on the question, is passed to deleteTree in the book and its node removed from the tree.
    if (holdsNodes && selectedKey != u"0"_s) {
        if (tree_type == u"C"_s) {
            contentdel dialog(*this);
            forms::execModal(&dialog);
        } else if (tree_type == u"F"_s &&
                   forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) == forms::Answer::Ok) {
            forms::runReported(this, [&] {
                contentstore::deleteTree(conn, selectedKey.toInt());
                contentTree->removeNode(contentTree->node(selectedKey));
            });
        }
    }
    // Whether or not anything was deleted, the tree is rebuilt from the book and the commands are
    // switched off again afterwards.
    init_form();
    disableCommands();
}

// f_content_no, the last clicked node's CONTENT_NO, is passed as text with an empty signature; the
// call returns when the preview closes.
void content::preview() {
    std::unique_ptr<MailPreview> p = mailpreview::create();
    p->lm_mailview(connect_db_string, content_sql_string, QString::number(f_content_no), QString());
}
