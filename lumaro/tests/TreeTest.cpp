#include "Catalog.h"
#include "MainWindowFixture.h"
#include "TreeDragDrop.h"
#include "SelectionSql.h"
#include "basCommon.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// A book with: 1 取引先 > (2 東京 > 4 条件A [set 7], 3 大阪), 5 条件B [set 8], 6 東京 (same name as 2).
class TreeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"tree.lmdb"_s);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            const struct {
                int no, parent;
                const char16_t* name;
                int select;
            } rows[] = {{5, 0, u"条件B", 8}, {1, 0, u"取引先", 0}, {2, 1, u"東京", 0}, {3, 1, u"大阪", 0},
                        {4, 2, u"条件A", 7}, {6, 0, u"東京", 0}};
            for (const auto& r : rows)
                c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (?, ?, ?, ?)"_s,
                          {r.no, r.parent, QString::fromUtf16(r.name), r.select});
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                      u"VALUES (7, 1, 'NAME1', 'S', '1', '山')"_s);
            c.execute(u"UPDATE SEQNO SET FOLDER = 6, SELECT_COND = 8"_s);
        }
        window->OpenDatabase(path);
    }
    // As a click on the node does it.
    void choose(int key) {
        window->tvTreeView->selectNode(node(key));
        window->NodeClick(node(key));
    }
    tree::Node* node(int key) const { return window->tvTreeView->node(QString::number(key)); }
    // The tree as "key:text(value)" with children in brackets.
    QString shape(tree::Node* n = nullptr) const {
        QStringList parts;
        const int count = n ? n->childCount() : window->tvTreeView->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* c = n ? n->child(i) : window->tvTreeView->topLevelItem(i);
            QString s = tree::TreeView::key(c) + u':' + tree::TreeView::text(c) + u'(' + tree::TreeView::value(c) + u')';
            if (c->childCount()) s += u'[' + shape(c) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }
    int parentOf(int folder) {
        db::Connection c(basCommon::MakeConnectString(path));
        return c.scalar(u"SELECT P_FOLDER_NO FROM FOLDER WHERE FOLDER_NO = ?"_s, {folder}).toInt();
    }
    void drag(int from, int onto) {
        TreeDragDrop* dnd = window->dragDrop();
        dnd->mouseDown(window->tvTreeView->visualItemRect(node(from)).center());
        dnd->mouseMove(Qt::LeftButton);
        dnd->dragOver(window->tvTreeView->visualItemRect(node(onto)).center());
        dnd->dragDrop();
    }
    QString path;
};

TEST_F(TreeTest, TheTreeShowsTheFoldersInTheirOrder) {
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[1:取引先(0)[2:東京(0)[4:条件A(7)] 3:大阪(0)] 5:条件B(8) 6:東京(0)]"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
    EXPECT_EQ(node(0)->foreground(0).color(), QColor(200, 160, 50));
    EXPECT_EQ(node(4)->foreground(0).color(), QColor(0, 80, 0));
    EXPECT_TRUE(node(1)->isExpanded());
    EXPECT_TRUE(node(2)->isExpanded());
}

TEST_F(TreeTest, AFreshBookShowsOnlyTheRoot) {
    window->OpenDatabase(makeBook(u"fresh.lmdb"_s));
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
}

TEST_F(TreeTest, ChoosingANodeSetsTheSelection) {
    window->NodeClick(node(4));
    EXPECT_EQ(window->SelectedCond, 7);
    EXPECT_EQ(window->db.RecordSource, basCommon::MakeListSql(window->db.ConnectionString, 7, 0, false));
    EXPECT_TRUE(window->db.RecordSource.contains(u"NAME1 LIKE '%山%'"_s));
    EXPECT_FALSE(window->menuItem(u"mnuEditMakeFolder"_s)->isEnabled());
    EXPECT_TRUE(window->menuItem(u"mnuEditUpdateSelectCond"_s)->isEnabled());

    window->NodeClick(node(2));
    EXPECT_EQ(window->SelectedCond, 0);
    EXPECT_EQ(window->db.RecordSource, u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s);
    EXPECT_TRUE(window->menuItem(u"mnuEditDeleteFolder"_s)->isEnabled());
    EXPECT_FALSE(window->menuItem(u"mnuEditUpdateSelectCond"_s)->isEnabled());

    window->NodeClick(node(0));
    EXPECT_FALSE(window->menuItem(u"mnuEditDeleteFolder"_s)->isEnabled());
    EXPECT_TRUE(window->menuItem(u"mnuEditMakeFolder"_s)->isEnabled());
}

TEST_F(TreeTest, CreatingAndRenamingFolders) {
    choose(3);
    dialogs.onModal([](QDialog* d) {
        d->findChild<QLineEdit*>(u"Text1"_s)->setText(u"梅田"_s);
        d->findChild<QPushButton*>(u"Command2"_s)->click();
    });
    window->toolbarClick(u"AddFolder"_s);
    ASSERT_NE(node(7), nullptr);
    EXPECT_EQ(tree::TreeView::parentNode(node(7)), node(3));
    EXPECT_TRUE(node(3)->isExpanded());
    EXPECT_EQ(tree::TreeView::value(node(7)), u"0"_s);

    dialogs.onModal([](QDialog* d) { d->findChild<QPushButton*>(u"Command3"_s)->click(); });
    window->toolbarClick(u"AddFolder"_s);  // cancelled
    EXPECT_EQ(node(8), nullptr);

    choose(7);
    dialogs.onModal([](QDialog* d) {
        d->findChild<QLineEdit*>(u"Text1"_s)->setText(u"梅田'北"_s);
        d->findChild<QPushButton*>(u"Command2"_s)->click();
    });
    window->menuItem(u"mnuEditUpdateFolder"_s)->trigger();
    EXPECT_EQ(tree::TreeView::text(node(7)), u"梅田'北"_s);
}

TEST_F(TreeTest, DeletingAFolderAsksFirst) {
    choose(1);
    messages.answer(forms::Answer::No);
    window->menuItem(u"mnuEditDeleteFolder"_s)->trigger();
    EXPECT_NE(node(1), nullptr);
    messages.answer(forms::Answer::Yes);
    window->menuItem(u"mnuEditDeleteFolder"_s)->trigger();
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[5:条件B(8) 6:東京(0)]"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
    db::Connection c(basCommon::MakeConnectString(path));
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM FOLDER"_s).toInt(), 2);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND"_s).toInt(), 0);
}

TEST_F(TreeTest, DeletingAConditionSetListsEverything) {
    choose(4);
    messages.answer(forms::Answer::Yes);
    window->menuItem(u"mnuEditUpdateSelectCond"_s)->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
    EXPECT_EQ(node(4), nullptr);
    EXPECT_EQ(window->SelectedCond, 0);
    EXPECT_EQ(window->db.RecordSource, u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
}

TEST_F(TreeTest, DraggingNodes) {
    drag(5, 3);  // a condition set onto a folder
    EXPECT_EQ(parentOf(5), 3);
    EXPECT_EQ(tree::TreeView::parentNode(node(5)), node(3));

    drag(3, 4);  // onto a condition set: nothing
    EXPECT_EQ(parentOf(3), 1);

    drag(1, 3);  // into its own subtree
    EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
    EXPECT_EQ(parentOf(1), 0);

    messages.clear();
    drag(2, 6);  // onto a folder with the same name: nothing, no message
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(parentOf(2), 1);

    drag(1, 0);  // onto the root, where it already is: it becomes the root's last child
    EXPECT_EQ(parentOf(1), 0);
    drag(2, 0);
    EXPECT_EQ(parentOf(2), 0);
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[6:東京(0) 1:取引先(0)[3:大阪(0)[5:条件B(8)]] 2:東京(0)[4:条件A(7)]]"_s);
}

}  // namespace
