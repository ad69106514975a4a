/*
 * Loads the replace store's folders and definitions into a TreeView, once, from the constructor. A
 * click on a definition inserts its keyword into whichever editor the library's mode names. In
 * page-editor mode, the kind of insertion follows the image name that replacecodes derives from
 * the definition's result types. Root clicks, folders and rows no longer in the store are ignored.
 */
#include "lm_contentedit/contentreplace.h"

#include "lm_contentedit/ContentEditors.h"
#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/content.h"
#include "substitution/KeywordScan.h"
#include "substitution/ReplaceCodes.h"
#include "substitution/ReplaceStore.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "platform/tree/TreeView.h"
#include "windowparts/TreeWindow.h"

#include <QHash>
#include <QStyle>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// The root is recognised in nodeClick by this caption, not by its key.
const QString kRootText = u"条件設定"_s;

}  // namespace

contentreplace::contentreplace(content& library)
    : PaletteWindow(u"contentreplace"_s, u"置換ﾀｲﾄﾙ一覧"_s, 2175, 3405), library_(library) {
    definitionTree = named(new tree::TreeView(this), u"definitionTree"_s);
    definitionTree->setGeometry(0, 0, width(), forms::twipsToPixels(3375));
    definitionTree->setIndentation(forms::twipsToPixels(250));
    // These image names are what addNode takes from ReplaceStore::Pictures, and cond1 to cond3 are
    // also the names nodeClick compares.
    definitionTree->setImage(u"root"_s, style()->standardIcon(QStyle::SP_DirHomeIcon));
    definitionTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    definitionTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    definitionTree->setImage(u"cond"_s, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    definitionTree->setImage(u"cond1"_s, style()->standardIcon(QStyle::SP_FileIcon));
    definitionTree->setImage(u"cond2"_s, style()->standardIcon(QStyle::SP_DesktopIcon));
    definitionTree->setImage(u"cond3"_s, style()->standardIcon(QStyle::SP_MediaPlay));
    connect(definitionTree, &tree::TreeView::nodeClicked, this, [this](tree::Node* n) {
        // A click on empty space gives a null node and does nothing.
        if (n) nodeClick(tree::TreeView::key(n), tree::TreeView::text(n));
    });
    treewindow::installKeyRule(this, definitionTree);
    forms::runReported(this, [this] { load(); });
}

void contentreplace::load() {
    // Repainting is off while the tree is rebuilt and comes back on at the end.
    definitionTree->setUpdatesEnabled(false);
    definitionTree->clearNodes();
    // Key "0" is parent number 0, so top-level rows find the root through node("0").
    tree::Node* root = definitionTree->addNode(nullptr, u"0"_s, kRootText, u"root"_s);
    definitionTree->setLook(root, 10, false, QColor(200, 160, 50));
    ReplaceStore store(library_.conn);
    // Every parent before its children, whatever the order of their numbers.
    QList<int> pending{0};
    while (!pending.isEmpty()) {
        const int parentNo = pending.takeFirst();
        tree::Node* up = definitionTree->node(QString::number(parentNo));
        for (const ReplaceEntry& row : store.children(parentNo)) {
            const ReplaceStore::Pictures pictures = store.pictures(row);
            tree::Node* n = definitionTree->addNode(up, QString::number(row.replaceNo), row.caption(), pictures.image,
                                                    pictures.expanded);
            // Skipping the enqueue as well is what ends the walk when parents form a cycle.
            if (!n) continue;  // a key seen already: a loop of parents
            definitionTree->setLook(n, 10, false, QColor(0, 0, 255));
            // A folder row opens its parent so that folders show on load.
            if (row.kind == replacecodes::kFolder && up) up->setExpanded(true);
            pending << row.replaceNo;
        }
    }
    definitionTree->setUpdatesEnabled(true);
    definitionTree->setFirstVisible(root);
}

void contentreplace::nodeClick(const QString& key, const QString& text) {
    // The keyword is derived from the caption text, not from the key.
    const QString keyword = keywordToken(text);
    if (text == kRootText) return;
    try {
        ReplaceStore store(library_.conn);
        const std::optional<ReplaceEntry> row = store.entry(key.toInt());
        // A folder, or a key deleted since loading, inserts nothing.
        if (!row || row->kind != replacecodes::kDefinition) return;
        using Mode = content::Mode;
        const Mode mode = library_.mode;
        // All three text editors take the same plain keyword insertion.
        if (mode == Mode::Word || mode == Mode::Text || mode == Mode::Html) {
            palettes::InsertKeyword(keyword);
        } else if (mode == Mode::PageEditor) {
            const QString image = replacecodes::definitionImage(store.resultTypes(row->replaceNo));
            // Any other image name, including an empty one for unknown result types, ends in the
            // error message.
            if (image == u"cond2"_s)
                contenteditors::insertImageIntoPageEditor(keyword);
            else if (image == u"cond3"_s)
                contenteditors::insertMediaIntoPageEditor(keyword);
            else if (image == u"cond1"_s)
                contenteditors::insertIntoPageEditor(keyword);
            else
                forms::msgBox(this, u"置換文のタイプがエラーです。"_s);
        }
    } catch (...) {
        // An editor that is gone or does not answer simply keeps its text.
    }
}
