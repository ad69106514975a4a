/*
 * Tests templatetree: read() turns the test base's TEMP_FIELD rows into nodes, and placed()
 * reorders a node list so every node follows its parent. shape() prints each node as key<parent,
 * so an order and its parents compare as one string.
 */
#include "windowparts/TemplateTree.h"
#include "lm_dbbuild/tests/TemplateBase.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using templatetree::TemplateNode;

namespace {

// "key<parent" for each node, in order.
QString shape(const QList<TemplateNode>& nodes) {
    QStringList out;
    for (const TemplateNode& n : nodes) out << n.key + u'<' + n.parentKey;
    return out.join(u' ');
}

// A bare node whose text is its key, for the placing cases.
TemplateNode node(const QString& key, const QString& parent) { return {key, parent, key, u"close"_s}; }

TEST(TemplateTree, ReadsFoldersThenItemsInTheirOrder) {
    QTemporaryDir dir;
    const QString conn = templatebase::make(dir);
    db::Connection c(conn);
    // A folder row with a lower-case kind; the expected shape has no 40, so read() leaves it out.
    c.execute(u"INSERT INTO TEMP_FIELD (FIELD_NO,P_FIELD_NO,KIND,FIELD_NAME) VALUES (40,0,'f','小文字')"_s);
    const QList<TemplateNode> nodes = templatetree::read(c);
    // Folders come first, then items, and item 16 keeps its missing parent 99 as stored.
    EXPECT_EQ(shape(nodes), u"1<0 2<0 5<0 3<5 15<0 11<1 10<1 12<2 13<2 14<3 16<99"_s);
    QStringList pictures;
    for (const TemplateNode& n : nodes) pictures << n.picture;
    EXPECT_EQ(pictures.join(u' '), u"close close close close f1 f1 f2 f2 f1 f1 f1"_s);
    // Index 5 is item 11, shown by its name.
    EXPECT_EQ(nodes.at(5).text, u"名"_s);
}

TEST(TemplateTree, EveryNodeFindsAPlace) {
    // A node whose parent is missing, itself or part of a loop goes under root key 0; in the loop,
    // 1 goes to the root and 2 stays under 1. A repeated key and a node keyed 0 are dropped.
    const struct {
        const char* name;
        QList<TemplateNode> nodes;
        QString placed;
    } cases[] = {
        {"parents first already", {node(u"1"_s, u"0"_s), node(u"2"_s, u"1"_s)}, u"1<0 2<1"_s},
        {"a folder moved into a later one",
         {node(u"1"_s, u"0"_s), node(u"3"_s, u"5"_s), node(u"5"_s, u"0"_s), node(u"7"_s, u"3"_s)},
         u"1<0 5<0 3<5 7<3"_s},
        {"brothers keep their order", {node(u"4"_s, u"9"_s), node(u"9"_s, u"0"_s), node(u"2"_s, u"9"_s)},
         u"9<0 4<9 2<9"_s},
        {"a missing parent puts it under the root", {node(u"1"_s, u"0"_s), node(u"2"_s, u"42"_s)}, u"1<0 2<0"_s},
        {"a loop of parents hangs under the root", {node(u"1"_s, u"2"_s), node(u"2"_s, u"1"_s)}, u"1<0 2<1"_s},
        {"a node of its own", {node(u"1"_s, u"1"_s)}, u"1<0"_s},
        {"a key used twice, and the root's", {node(u"1"_s, u"0"_s), node(u"1"_s, u"0"_s), node(u"0"_s, u"1"_s)},
         u"1<0"_s},
        {"none", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(templatetree::placed(c.nodes)), c.placed);
    }
}

}  // namespace
