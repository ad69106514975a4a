/*
 * Builds the content and account trees. Each loader opens its own connection and reads every row
 * of C_FOLDER or ACCOUNT, sorted by parent and then by number. For each row it keeps a key, a
 * parent key, a label and an image, plus a value per key. It then hands these to fill(), which
 * clears the tree, adds a root with key and value "0", adds the rows parents first, and sets the
 * tree's width to fit its names.
 */
#include "lumaro/SendTrees.h"

#include "lm_contentedit/ContentStore.h"
#include "windowparts/TemplateTree.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace basCommon {

namespace {

// This caps the minimum width that fill() asks for; names wider than this scroll sideways instead.
constexpr int kMaxTreeWidth = 420;  // pixels

// These are image keys: the root's (used both closed and expanded), the expanded-folder image, and
// the folder and item images that the loaders pick for each row.
struct Images {
    QString root, open, closed, item;
};

struct Rows {
    QList<templatetree::TemplateNode> nodes;  // picture: the node's image key
    QHash<QString, QString> values;           // key -> value ("0" for a folder)
};

// Updates stay off while the nodes go in, so the tree repaints once at the end. A value of "0"
// marks the root or a folder, and any other value marks an item.
void fill(tree::TreeView& tree, const QString& rootText, const Rows& rows, const Images& images) {
    tree.clearNodes();
    tree.setUpdatesEnabled(false);
    tree::Node* root = tree.addNode(nullptr, u"0"_s, rootText, images.root, images.root);
    tree::TreeView::setValue(root, u"0"_s);
    tree.setLook(root, 10, false, QColor(200, 160, 50));
    // Parents before children, whatever order the numbers give them.
    for (const templatetree::TemplateNode& row : templatetree::placed(rows.nodes)) {
        tree::Node* parent = tree.node(row.parentKey);
        const QString value = rows.values.value(row.key);
        // A folder switches to the open image when it expands; an item shows the same picture in
        // both states.
        const QString expanded = value == u"0"_s ? images.open : row.picture;
        tree::Node* n = tree.addNode(parent, row.key, row.text, row.picture, expanded);
        // A node that addNode refuses gets no value and no look.
        if (!n) continue;
        tree::TreeView::setValue(n, value);
        tree.setLook(n, 10, false, QColor(0, 80, 0));
        // Each parent is left expanded, so the whole tree shows open.
        parent->setExpanded(true);
    }
    tree.setUpdatesEnabled(true);
    // Names show whole: the column takes the widest name (scrolling sideways past it), and the tree asks
    // for the room its names need, within reason.
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree.resizeColumnToContents(0);
    // For example, a 300-pixel column with 1-pixel frames and a 15-pixel scroll bar needs 317,
    // which stands. A 500-pixel column needs 517, which is capped at 420.
    const int needed = tree.columnWidth(0) + 2 * tree.frameWidth() + tree.verticalScrollBar()->sizeHint().width();
    tree.setMinimumWidth(std::min(needed, kMaxTreeWidth));
}

}  // namespace

void LoadContentTree(tree::TreeView& tree, const QString& connectionString, const QString& rootImage,
                     const QString& openImage, const QString& closedImage, const QString& itemImage) {
    db::Connection c(connectionString);
    Rows rows;
    for (db::Recordset rs = c.query(u"SELECT * FROM C_FOLDER ORDER BY P_C_FOLDER_NO, C_FOLDER_NO"_s); !rs.eof();
         rs.moveNext()) {
        const QString key = rs.text(u"C_FOLDER_NO"_s);
        // A CONTENT_NO of 0 marks a folder; any other number is the item's content.
        const int contentNo = rs.value(u"CONTENT_NO"_s).toInt();
        QString text = rs.text(u"C_FOLDER_NAME"_s);
        // Only items get the suffix from contentstore, so their labels show what kind of content
        // they hold.
        if (contentNo != 0) text += contentstore::kindSuffix(c, contentNo);
        rows.nodes.append({key, rs.text(u"P_C_FOLDER_NO"_s), text, contentNo == 0 ? closedImage : itemImage});
        rows.values.insert(key, QString::number(contentNo));
    }
    fill(tree, u"ｺﾝﾃﾝﾂ書庫"_s, rows, {rootImage, openImage, closedImage, itemImage});
}

void LoadAccountTree(tree::TreeView& tree, const QString& baseConnectionString, const QString& rootImage,
                     const QString& openImage, const QString& closedImage, const QString& itemImage) {
    db::Connection base(baseConnectionString);
    Rows rows;
    for (db::Recordset rs = base.query(u"SELECT * FROM ACCOUNT ORDER BY P_ACCOUNT_NO, ACCOUNT_NO"_s); !rs.eof();
         rs.moveNext()) {
        const QString key = rs.text(u"ACCOUNT_NO"_s);
        // A KIND of "F" marks a folder; every other kind is an account.
        const bool folder = rs.text(u"KIND"_s) == u"F"_s;
        rows.nodes.append({key, rs.text(u"P_ACCOUNT_NO"_s), rs.text(u"NAME"_s), folder ? closedImage : itemImage});
        // An account's value is its own number, so only accounts give a nonzero value.
        rows.values.insert(key, folder ? u"0"_s : key);
    }
    fill(tree, u"ｱｶｳﾝﾄ"_s, rows, {rootImage, openImage, closedImage, itemImage});
}

}  // namespace basCommon
