/*
 * Checks that the content and account tree loaders build a tree view from stored folder rows.
 * Children land under their parents even when a child's row comes first, and rows whose parent is
 * missing go under the root. A second load replaces what the first one showed. Each test compares
 * a one-line dump of every node, so a single check covers placement, labels, value, image and
 * expansion.
 */
#include "lumaro/SendTrees.h"
#include "lumaro/tests/SendMailFixture.h"
#include "platform/tree/TreeView.h"

#include <QTreeWidgetItemIterator>

namespace {

// Every node in display order: "parent>key text =value image", and "+" when expanded.
QStringList dump(const tree::TreeView& t) {
    QStringList out;
    // The iterator takes a non-const tree widget and walks depth first, so each parent's line
    // comes before its children's.
    for (QTreeWidgetItemIterator it(const_cast<tree::TreeView*>(&t)); *it; ++it) {
        const tree::Node* n = *it;
        const tree::Node* p = tree::TreeView::parentNode(n);
        // The root has no parent and prints as "-", giving lines such as "->0 ｺﾝﾃﾝﾂ書庫 =0 all+".
        out << (p ? tree::TreeView::key(p) : u"-"_s) + u'>' + tree::TreeView::key(n) + u' ' + tree::TreeView::text(n) +
                   u" =" + tree::TreeView::value(n) + u' ' + tree::TreeView::image(n) + (n->isExpanded() ? u"+"_s : u""_s);
    }
    return out;
}

class SendTreesTest : public SendMailTest {
protected:
    // Content 13 holds empty strings rather than nulls, and its folder shows no part label, so an
    // empty part counts as absent.
    void fillBook(db::Connection& c) override {
        addFolder(c, 1, 0, u"案内"_s, 0);
        addFolder(c, 2, 1, u"春"_s, 11);
        addContent(c, 11, u"本文"_s, u"<p>x</p>"_s, QVariant(), 1);
        // The expected dump puts 5 under the root, 3 under 5 and 4 under 3, so the loader must not
        // need a parent's row first.
        addFolder(c, 3, 5, u"移動"_s, 0);  // moved under a folder made after it
        addFolder(c, 4, 3, u"秋"_s, 12);
        addContent(c, 12, QVariant(), QVariant(), u"a.doc"_s, 0);
        addFolder(c, 5, 0, u"後"_s, 0);
        addFolder(c, 6, 0, u"空"_s, 13);
        addContent(c, 13, u""_s, u""_s, QVariant(), 2);
        // It is still listed, under the root after the other root folders, with value 14 and no
        // part label.
        addFolder(c, 7, 99, u"迷子"_s, 14);  // its parent is gone, and so is its content row
        addFolder(c, 8, 1, u"夏"_s, 15);
        addContent(c, 15, u"x"_s, QVariant(), QVariant(), 0);
        addFolder(c, 9, 5, u"全部"_s, 16);
        addContent(c, 16, u"x"_s, u"<p>x</p>"_s, u"b.doc"_s, 0);
        addFolder(c, 10, 0, u"頁"_s, 17);
        addContent(c, 17, QVariant(), u"<p>x</p>"_s, QVariant(), 0);
    }
    tree::TreeView view;
};

TEST_F(SendTreesTest, TheContentTreeShowsEveryRowWithItsPartsAndParentsBeforeChildren) {
    // Folders with content number 0 get the closed image and are expanded when they have children.
    // Folders with content take its number as their value and the contents image.
    basCommon::LoadContentTree(view, window->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s, u"contents"_s);
    EXPECT_EQ(dump(view), (QStringList{
                              u"->0 ｺﾝﾃﾝﾂ書庫 =0 all+"_s,
                              u"0>1 案内 =0 close+"_s,
                              u"1>2 春[テキスト[添付]/HTML] =11 contents"_s,
                              u"1>8 夏[テキスト] =15 contents"_s,
                              u"0>5 後 =0 close+"_s,
                              u"5>3 移動 =0 close+"_s,
                              u"3>4 秋[文書] =12 contents"_s,
                              u"5>9 全部[テキスト/HTML/文書] =16 contents"_s,
                              u"0>6 空 =13 contents"_s,
                              u"0>10 頁[HTML] =17 contents"_s,
                              u"0>7 迷子 =14 contents"_s,
                          }));
}

TEST_F(SendTreesTest, ALoadAgainShowsOnlyWhatIsStoredNow) {
    basCommon::LoadContentTree(view, window->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s, u"contents"_s);
    // Loading again after every folder is deleted must drop the nodes of the first load; the lone
    // root is then not expanded.
    program::AddrConn->execute(u"DELETE FROM C_FOLDER"_s);
    basCommon::LoadContentTree(view, window->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s, u"contents"_s);
    EXPECT_EQ(dump(view), QStringList{u"->0 ｺﾝﾃﾝﾂ書庫 =0 all"_s});
}

TEST_F(SendTreesTest, TheAccountTreeDecidesFoldersByKindAndPlacesMovedFolders) {
    program::BaseConn->execute(u"DELETE FROM ACCOUNT"_s);
    // Kind F rows are folders with value 0; kind A rows are accounts whose value is their own
    // number, as 佐藤 shows under 支店.
    addAccount(1, 0, u"F"_s, u"本社"_s);
    addAccount(2, 3, u"F"_s, u"支店"_s);  // moved under a folder made after it
    addAccount(3, 0, u"F"_s, u"地方"_s);
    addAccount(4, 2, u"A"_s, u"佐藤"_s);
    addAccount(5, 0, u"A"_s, u"代表"_s);
    // Parent 42 does not exist, so this account lands under the root.
    addAccount(6, 42, u"A"_s, u"孤児"_s);
    basCommon::LoadAccountTree(view, window->base.ConnectionString, u"all"_s, u"open"_s, u"close"_s, u"account"_s);
    EXPECT_EQ(dump(view), (QStringList{
                              u"->0 ｱｶｳﾝﾄ =0 all+"_s,
                              u"0>1 本社 =0 close"_s,
                              u"0>3 地方 =0 close+"_s,
                              u"3>2 支店 =0 close+"_s,
                              u"2>4 佐藤 =4 account"_s,
                              u"0>5 代表 =5 account"_s,
                              u"0>6 孤児 =6 account"_s,
                          }));
    program::BaseConn->execute(u"DELETE FROM ACCOUNT"_s);
    basCommon::LoadAccountTree(view, window->base.ConnectionString, u"all"_s, u"open"_s, u"close"_s, u"account"_s);
    EXPECT_EQ(dump(view), QStringList{u"->0 ｱｶｳﾝﾄ =0 all"_s});
}

}  // namespace
