/*
 * Reads the TEMP_FIELD rows into tree nodes and orders them so that each node comes after the node
 * it hangs under. read runs two queries, folders first and then items, and turns each row into a
 * TemplateNode whose picture depends on its kind. placed then drops repeated keys and puts any
 * node it cannot reach from the root under the root, so the caller can add the nodes in the order
 * returned.
 */
#include "windowparts/TemplateTree.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace templatetree {

namespace {

const QString kRoot = u"0"_s;

void readKind(db::Connection& base, const QString& sql, const QString& kind, QList<TemplateNode>& out) {
    for (db::Recordset rs = base.query(sql); !rs.eof(); rs.moveNext()) {
        // The exact compare skips any row the query lets through with a lower-case KIND, such as
        // 'f'.
        if (rs.text(u"KIND"_s) != kind) continue;  // the query's compare ignores case
        QString picture = u"close"_s;
        if (kind == u"A"_s) picture = rs.text(u"DIS_ALT_FLG"_s) == u"1"_s ? u"f2"_s : u"f1"_s;
        out.append({rs.text(u"FIELD_NO"_s), rs.text(u"P_FIELD_NO"_s), rs.text(u"FIELD_NAME"_s), picture});
    }
}

}  // namespace

QList<TemplateNode> read(db::Connection& base) {
    QList<TemplateNode> out;
    readKind(base, u"select * from TEMP_FIELD where kind='F' ORDER BY P_FIELD_NO,FIELD_NO"_s, u"F"_s, out);
    readKind(base, u"select * from TEMP_FIELD where kind='A' ORDER BY P_FIELD_NO,SORTBY,FIELD_NO"_s, u"A"_s,
             out);
    return out;
}

QList<TemplateNode> placed(const QList<TemplateNode>& nodes) {
    QList<TemplateNode> unique;
    // Seeding the set with kRoot drops any node keyed "0", so none can clash with the root.
    QSet<QString> keys{kRoot};
    for (const TemplateNode& n : nodes) {
        if (keys.contains(n.key)) continue;
        keys.insert(n.key);
        unique.append(n);
    }
    QHash<QString, QList<qsizetype>> children;  // parent key -> nodes, in their order
    for (qsizetype i = 0; i < unique.size(); ++i) children[unique.at(i).parentKey].append(i);

    QList<TemplateNode> out;
    QSet<qsizetype> done;
    // Adds the node under parent, then its subtree, level by level.
    auto attach = [&](qsizetype first, const QString& parent) {
        QList<QPair<qsizetype, QString>> queue{{first, parent}};
        for (qsizetype q = 0; q < queue.size(); ++q) {
            const auto [i, under] = queue.at(q);
            // done breaks a loop of parents. With B (2, parent 3) and C (3, parent 2), the root
            // reaches neither. The second pass puts B under the root and C under B, then skips B
            // when C's children are read.
            if (done.contains(i)) continue;
            done.insert(i);
            TemplateNode n = unique.at(i);
            n.parentKey = under;
            out.append(n);
            for (const qsizetype child : children.value(n.key)) queue.append({child, n.key});
        }
    };
    for (const qsizetype i : children.value(kRoot)) attach(i, kRoot);
    for (qsizetype i = 0; i < unique.size(); ++i)
        if (!done.contains(i)) attach(i, kRoot);
    return out;
}

}  // namespace templatetree
