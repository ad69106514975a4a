/*
 * Builds the item chooser's three trees from database rows. Each public fill function reads its
 * table ordered by parent number and then row number, turns every row into a Row of template node
 * and colour, and hands the list to fill. fill clears the tree, adds the root under key "0",
 * places the nodes with parents first and gives each node its look. partSuffix runs its own query
 * for each call, so fillContents makes one extra query for every content item.
 */
#include "lm_projects/ChooserTrees.h"

#include "windowparts/TemplateTree.h"
#include "windowparts/TreeWindow.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"
#include "platform/forms/Twips.h"

#include <QColor>
#include <QHash>

using namespace Qt::StringLiterals;

namespace choosertrees {
namespace {

using treewindow::kNodeColor;
using treewindow::kRootColor;
// Only accounts get this colour; folders in the account tree keep kNodeColor.
const QColor kAccountColor(0, 80, 0);

// A node and its colour travel together here; fill splits them and finds the colour again by key.
struct Row {
    templatetree::TemplateNode node;  // picture: "account" or "close"
    QColor color;
};

void fill(tree::TreeView& tree, const QString& rootText, const QString& rootExpanded, const QList<Row>& rows) {
    // Painting is held off for the whole rebuild and turned back on at the end.
    tree.setUpdatesEnabled(false);
    tree.clearNodes();
    tree::Node* root = tree.addNode(nullptr, u"0"_s, rootText, u"open"_s, rootExpanded);
    tree.setLook(root, 10, false, kRootColor);
    QList<templatetree::TemplateNode> nodes;
    // Keyed by node key, so when two rows share a key the later row's colour wins.
    QHash<QString, QColor> colors;
    for (const Row& r : rows) {
        nodes.append(r.node);
        colors.insert(r.node.key, r.color);
    }
    // Parents before children whatever their numbers; a row without its parent goes under the root.
    for (const templatetree::TemplateNode& n : templatetree::placed(nodes)) {
        // A parent key that finds no node already added falls back to the root.
        tree::Node* parent = tree.node(n.parentKey);
        if (!parent) parent = root;
        // Chooseable nodes are leaves and get no expanded image; every other node shows "open"
        // when expanded.
        const bool item = n.picture == kChooseable;
        tree::Node* added = tree.addNode(parent, n.key, n.text, n.picture, item ? QString() : u"open"_s);
        // A node that could not be added is skipped, and its parent's expansion is left as it was.
        if (!added) continue;
        tree.setLook(added, 10, false, colors.value(n.key));
        // Only a parent that got a child is expanded, so every added node is visible when the tree
        // opens.
        parent->setExpanded(true);
    }
    tree.setFirstVisible(root);
    tree.setIndentation(forms::twipsToPixels(250));
    tree.setUpdatesEnabled(true);
}

}  // namespace

void fillAccounts(tree::TreeView& tree, db::Connection& base) {
    QList<Row> rows;
    for (db::Recordset rs = base.query(u"select * from ACCOUNT ORDER BY P_ACCOUNT_NO,ACCOUNT_NO"_s); !rs.eof(); rs.moveNext()) {
        // Only KIND "A" is an account; every other kind shows as a folder.
        const bool account = rs.text(u"KIND"_s) == u"A"_s;
        rows.append({{rs.text(u"ACCOUNT_NO"_s), rs.text(u"P_ACCOUNT_NO"_s), rs.text(u"NAME"_s), account ? kChooseable : u"close"_s},
                     account ? kAccountColor : kNodeColor});
    }
    // Unlike the other two trees, this root gets "close" as its expanded image.
    fill(tree, u"ｱｶｳﾝﾄ"_s, u"close"_s, rows);
}

QString partSuffix(db::Connection& book, int contentNo) {
    db::Recordset rs = book.query(u"select * from content where content_no=?"_s, {contentNo});
    // With no content row the item's name gets no suffix at all.
    if (rs.eof()) return {};
    QString parts;
    if (!rs.text(u"text_content"_s).isEmpty()) parts += u"テキスト/"_s;
    if (!rs.text(u"html_content"_s).isEmpty()) parts += u"HTML/"_s;
    if (!rs.text(u"doc_filename"_s).isEmpty()) parts += u"文書"_s;
    if (parts.isEmpty()) return {};
    // Only the last part ends without a slash: text and HTML give "テキスト/HTML/", chopped to
    // "[テキスト/HTML]"; the document alone gives "[文書]" with nothing to chop.
    if (parts.endsWith(u'/')) parts.chop(1);
    return u'[' + parts + u']';
}

void fillContents(tree::TreeView& tree, db::Connection& book) {
    QList<Row> rows;
    for (db::Recordset rs = book.query(u"select * from c_folder ORDER BY p_c_folder_no,c_folder_no"_s); !rs.eof(); rs.moveNext()) {
        const QString kind = rs.text(u"kind"_s);
        QString text = rs.text(u"c_folder_name"_s);
        // Only 'C' rows get a suffix, 'F' rows pass unchanged, and any other kind is dropped.
        if (kind == u"C"_s) text += partSuffix(book, rs.value(u"content_no"_s).toInt());
        else if (kind != u"F"_s) continue;
        rows.append({{rs.text(u"c_folder_no"_s), rs.text(u"p_c_folder_no"_s), text, kind == u"C"_s ? kChooseable : u"close"_s},
                     kNodeColor});
    }
    fill(tree, u"コンテンツ書庫"_s, QString(), rows);
}

void fillFolders(tree::TreeView& tree, db::Connection& book) {
    QList<Row> rows;
    for (db::Recordset rs = book.query(u"SELECT * FROM FOLDER ORDER BY P_FOLDER_NO,FOLDER_NO"_s); !rs.eof(); rs.moveNext()) {
        // A SELECT_NO above zero means a condition set is attached; zero or a null (toInt gives 0)
        // leaves a plain folder.
        const bool set = rs.value(u"SELECT_NO"_s).toInt() > 0;
        rows.append({{rs.text(u"FOLDER_NO"_s), rs.text(u"P_FOLDER_NO"_s), rs.text(u"FOLDER_NAME"_s), set ? kChooseable : u"close"_s},
                     kNodeColor});
    }
    fill(tree, u"全データ"_s, QString(), rows);
}

}  // namespace choosertrees
