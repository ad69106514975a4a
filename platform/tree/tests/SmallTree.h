/*
 * Builds a TreeView filled with a fixed tree of keyed nodes and Japanese labels, with three
 * solid-colour icons registered by name, shown in the comment below. Folders get both a closed and
 * an open image name, leaves one. Helpers find a node by key, print the tree's shape by keys, and
 * tell which registered icon a node shows.
 */
#pragma once

#include "platform/tree/TreeView.h"

#include <QPixmap>

using namespace Qt::StringLiterals;

// root
//   a        (folder)
//     a1
//     a2
//   b        (folder)
//     b1     (folder)
//       b1x
//   c
// s
struct SmallTree {
    tree::TreeView view;
    // Solid colours keep the three icons apart; shows() tells them apart by cacheKey.
    QIcon closed = solid(Qt::yellow);
    QIcon open = solid(Qt::green);
    QIcon leaf = solid(Qt::gray);

    SmallTree() {
        view.setImage(u"closed"_s, closed);
        view.setImage(u"open"_s, open);
        view.setImage(u"leaf"_s, leaf);
        // The fourth and fifth arguments name images; only nodes given both switch image when
        // expanded.
        auto* root = view.addNode(nullptr, u"root"_s, u"アドレス帳"_s, u"closed"_s, u"open"_s);
        auto* a = view.addNode(root, u"a"_s, u"得意先"_s, u"closed"_s, u"open"_s);
        view.addNode(a, u"a1"_s, u"東京"_s, u"leaf"_s);
        view.addNode(a, u"a2"_s, u"大阪"_s, u"leaf"_s);
        auto* b = view.addNode(root, u"b"_s, u"仕入先"_s, u"closed"_s, u"open"_s);
        auto* b1 = view.addNode(b, u"b1"_s, u"部品"_s, u"closed"_s, u"open"_s);
        view.addNode(b1, u"b1x"_s, u"ねじ"_s, u"leaf"_s);
        view.addNode(root, u"c"_s, u"個人"_s, u"leaf"_s);
        view.addNode(nullptr, u"s"_s, u"検索条件"_s, u"leaf"_s);
    }

    // nullptr when no node has the key.
    tree::Node* n(const QString& key) const { return view.node(key); }

    // The shape by keys, e.g. "root(a(a1,a2),c),s".
    QString dump() const {
        QStringList top;
        for (int i = 0; i < view.topLevelItemCount(); ++i) top.append(dump(view.topLevelItem(i)));
        return top.join(u',');
    }

    // Recursive: a childless node prints its key alone, others print key(child,child…) in child
    // order.
    static QString dump(const tree::Node* node) {
        QString out = tree::TreeView::key(node);
        if (node->childCount() == 0) return out;
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i) children.append(dump(node->child(i)));
        return QString(out + u'(' + children.join(u',') + u')');
    }

    static bool shows(const tree::Node* node, const QIcon& icon) {
        // A null icon never counts as shown, so an unset node icon cannot match one.
        return !icon.isNull() && node->icon(0).cacheKey() == icon.cacheKey();
    }

    static QIcon solid(const QColor& color) {
        // A 16×16 pixmap filled with one colour.
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        return QIcon(pixmap);
    }
};
