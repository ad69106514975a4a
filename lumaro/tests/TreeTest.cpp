/*
 * Tests the main window's folder tree against a small book that SetUp writes straight into the
 * database. The tests cover the order the tree shows, what choosing a node does to the list query
 * and menu items, making, renaming and deleting folders and condition sets, and moving nodes by
 * drag and drop. The helpers act as a user would and read results back: choose selects and clicks,
 * shape prints the tree, parentOf and listed read the database and the list. A dialog handler must
 * be queued with dialogs.onModal before the command that opens the dialog runs.
 */
#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/db/Catalog.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/TreeDragDrop.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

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
            // Condition set 7 gets one NAME1 condition with method '1';
            // ChoosingANodeSetsTheSelection expects it to become NAME1 LIKE '%山%'.
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                      u"VALUES (7, 1, 'NAME1', 'S', '1', '山')"_s);
            // The counters hold the last numbers used, so the next folder gets key 7 and the next
            // condition set gets number 9, as the creating tests expect.
            c.execute(u"UPDATE SEQNO SET FOLDER = 6, SELECT_COND = 8"_s);
        }
        window->OpenDatabase(path);
    }
    // As a click on the node does it.
    void choose(int key) {
        // Selecting first sets the tree's current node, which the toolbar commands act on;
        // TheConditionCommandWithoutAResult shows that with no node selected they only report that
        // no folder is chosen.
        window->tvTreeView->selectNode(node(key));
        window->NodeClick(node(key));
    }
    tree::Node* node(int key) const { return window->tvTreeView->node(QString::number(key)); }
    // The tree as "key:text(value)" with children in brackets.
    QString shape(tree::Node* n = nullptr) const {
        QStringList parts;
        // With no node given it walks the top level, which holds just the root, key 0.
        const int count = n ? n->childCount() : window->tvTreeView->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* c = n ? n->child(i) : window->tvTreeView->topLevelItem(i);
            // Each entry reads like "4:条件A(7)", where the value in brackets is the folder's
            // SELECT_NO and 0 marks a plain folder.
            QString s = tree::TreeView::key(c) + u':' + tree::TreeView::text(c) + u'(' + tree::TreeView::value(c) + u')';
            if (c->childCount()) s += u'[' + shape(c) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }
    int parentOf(int folder) {
        db::Connection c(basCommon::MakeConnectString(path));
        // A fresh connection reads what the move wrote to the file, not what the tree shows.
        return c.scalar(u"SELECT P_FOLDER_NO FROM FOLDER WHERE FOLDER_NO = ?"_s, {folder}).toInt();
    }
    void drag(int from, int onto) {
        TreeDragDrop* dnd = window->dragDrop();
        // Calls the four handlers directly with item centres in viewport coordinates; the
        // left-button move is what turns the press into a drag.
        dnd->mouseDown(window->tvTreeView->visualItemRect(node(from)).center());
        dnd->mouseMove(Qt::LeftButton);
        dnd->dragOver(window->tvTreeView->visualItemRect(node(onto)).center());
        dnd->dragDrop();
    }
    // Four addresses by NAME1: 1 山田, 2 山本, 3 佐藤, 4 中山.
    void addPeople() {
        db::Connection c(basCommon::MakeConnectString(path));
        const char16_t* names[] = {u"山田", u"山本", u"佐藤", u"中山"};
        for (int no = 1; no <= 4; ++no) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, QString::fromUtf16(names[no - 1])});
            // Each address also needs an ADDRESS_INFO row, because the list query starts from
            // ADDRESS_INFO and left-joins ADDRESS.
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        }
    }
    QList<int> listed() {
        QList<int> out;
        // Lists address numbers in the order of the list's rows, so the expected lists also check
        // the order.
        for (int row = 0; row < window->lvListView->rows(); ++row) out << window->addressList().addressNo(row);
        return out;
    }
    // The grids of the condition windows, found as the Qt views they are (the library has its own grid code).
    static grid::FlexGrid* gridOf(QDialog* d) {
        // The field editor window is named "cond" and holds fieldGrid; the condition set window
        // holds conditionGrid.
        const QString name = d->objectName() == u"cond"_s ? u"fieldGrid"_s : u"conditionGrid"_s;
        return static_cast<grid::FlexGrid*>(d->findChild<QTableView*>(name, Qt::FindDirectChildrenOnly));
    }
    // In the condition set window: opens the text editor of NAME1 (姓) and adds one condition with it.
    void addNameCondition(QDialog* set, const QString& value, const QString& method) {
        // Queued before setConditionButton is clicked, since that click opens the editor modally
        // and the handler must already be waiting.
        dialogs.onModal([=](QDialog* editor) {
            grid::FlexGrid* g = gridOf(editor);
            // Fills the editor grid's last row: column 5 gets the value and column 6 the method
            // code, for example "2" for a prefix match.
            g->setTextMatrix(g->rows() - 1, 5, value);
            g->setTextMatrix(g->rows() - 1, 6, method);
            editor->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        grid::FlexGrid* g = gridOf(set);
        // If no row has field_id NAME1, no row is selected and the button is still clicked.
        for (int row = 0; row < g->rows(); ++row)
            if (g->textMatrix(row, g->colIndex(u"field_id"_s)) == u"NAME1"_s) {
                g->selectRow(row);
                break;
            }
        set->findChild<QPushButton*>(u"setConditionButton"_s)->click();
    }
    QString path;
};

TEST_F(TreeTest, TheTreeShowsTheFoldersInTheirOrder) {
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[1:取引先(0)[2:東京(0)[4:条件A(7)] 3:大阪(0)] 5:条件B(8) 6:東京(0)]"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
    // The root and condition set nodes are drawn in their own colours.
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
    // A condition set lists through MakeListSql with its set number.
    EXPECT_EQ(window->db.RecordSource, basCommon::MakeListSql(window->db.ConnectionString, 7, 0, false));
    EXPECT_TRUE(window->db.RecordSource.contains(u"NAME1 LIKE '%山%'"_s));
    EXPECT_FALSE(window->menuItem(u"mnuEditMakeFolder"_s)->isEnabled());
    EXPECT_TRUE(window->menuItem(u"mnuEditUpdateSelectCond"_s)->isEnabled());

    window->NodeClick(node(2));
    EXPECT_EQ(window->SelectedCond, 0);
    // A plain folder puts no condition on the list, so it shows every address.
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
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"梅田"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->toolbarClick(u"AddFolder"_s);
    ASSERT_NE(node(7), nullptr);
    EXPECT_EQ(tree::TreeView::parentNode(node(7)), node(3));
    EXPECT_TRUE(node(3)->isExpanded());
    // A new folder's value is 0, a plain folder and not a condition set.
    EXPECT_EQ(tree::TreeView::value(node(7)), u"0"_s);

    dialogs.onModal([](QDialog* d) { d->findChild<QPushButton*>(u"cancelButton"_s)->click(); });
    window->toolbarClick(u"AddFolder"_s);  // cancelled
    // A cancelled name dialog uses no key, so key 8 stays free.
    EXPECT_EQ(node(8), nullptr);

    choose(7);
    dialogs.onModal([](QDialog* d) {
        // The apostrophe checks that a name holding a quote is stored and shown unchanged.
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"梅田'北"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditUpdateFolder"_s)->trigger();
    EXPECT_EQ(tree::TreeView::text(node(7)), u"梅田'北"_s);
}

TEST_F(TreeTest, DeletingAFolderAsksFirst) {
    choose(1);
    // With No, the folder stays; with Yes, folder 1 goes together with 2, 3 and 4 below it.
    messages.answer(forms::Answer::No);
    window->menuItem(u"mnuEditDeleteFolder"_s)->trigger();
    EXPECT_NE(node(1), nullptr);
    messages.answer(forms::Answer::Yes);
    window->menuItem(u"mnuEditDeleteFolder"_s)->trigger();
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[5:条件B(8) 6:東京(0)]"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
    db::Connection c(basCommon::MakeConnectString(path));
    // Only folders 5 and 6 remain, and set 7's condition row went with folder 4.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM FOLDER"_s).toInt(), 2);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND"_s).toInt(), 0);
}

TEST_F(TreeTest, DeletingAConditionSetListsEverything) {
    choose(4);
    messages.answer(forms::Answer::Yes);
    // On a condition set node, this command asks for confirmation and then deletes the set.
    window->menuItem(u"mnuEditUpdateSelectCond"_s)->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
    EXPECT_EQ(node(4), nullptr);
    EXPECT_EQ(window->SelectedCond, 0);
    EXPECT_EQ(window->db.RecordSource, u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s);
    EXPECT_EQ(window->tvTreeView->selectedNode(), node(0));
}

TEST_F(TreeTest, ACreatedConditionSetListsTheAddressesItSelects) {
    addPeople();
    choose(3);
    dialogs.onModal([&](QDialog* d) {
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"山で始まる"_s);
        addNameCondition(d, u"山"_s, u"2"_s);  // 先頭一致
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->toolbarClick(u"AddSelect"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
    ASSERT_NE(node(7), nullptr);
    EXPECT_EQ(tree::TreeView::parentNode(node(7)), node(3));
    EXPECT_EQ(tree::TreeView::text(node(7)), u"山で始まる"_s);
    // The new set's number follows the counter: 8 plus 1.
    EXPECT_EQ(tree::TreeView::value(node(7)), u"9"_s);
    EXPECT_TRUE(node(3)->isExpanded());

    window->NodeClick(node(7));
    EXPECT_EQ(window->SelectedCond, 9);
    EXPECT_EQ(window->lvListView->rows(), 2);
    // The prefix 山 matches 山田 (1) and 山本 (2), but not 中山 (4), where 山 is not first, and not 佐藤
    // (3).
    EXPECT_EQ(listed(), (QList<int>{1, 2}));
    window->NodeClick(node(3));
    EXPECT_EQ(window->lvListView->rows(), 4);
}

TEST_F(TreeTest, ChangingAConditionSetRetitlesItsNode) {
    addPeople();
    choose(4);  // set 7: NAME1 contains 山
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"抽出条件の修正"_s);
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"山か佐藤"_s);
        addNameCondition(d, u"佐藤"_s, u"3"_s);  // 完全一致, an alternative to the stored row
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddSelectCond"_s)->trigger();
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[1:取引先(0)[2:東京(0)[4:山か佐藤(7)] 3:大阪(0)] 5:条件B(8) 6:東京(0)]"_s);
    window->NodeClick(node(4));
    // Contains 山 or equals 佐藤 now covers all four: 山田, 山本, 佐藤 and 中山.
    EXPECT_EQ(listed(), (QList<int>{1, 2, 3, 4}));
}

TEST_F(TreeTest, TheConditionCommandWithoutAResult) {
    const QString before = shape();
    choose(0);
    dialogs.onModal([](QDialog* d) { d->findChild<QPushButton*>(u"cancelButton"_s)->click(); });
    window->toolbarClick(u"AddSelect"_s);  // cancelled: no node
    EXPECT_EQ(shape(), before);
    EXPECT_TRUE(messages.texts().isEmpty());

    window->tvTreeView->selectNode(nullptr);
    window->toolbarClick(u"AddSelect"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"フォルダが選択されていません"_s});

    // Any failure gets the same message: here the book has lost its counters.
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // With the counters gone, the set cannot be numbered, and the test expects the same
        // message as with no selection.
        c.execute(u"DELETE FROM SEQNO"_s);
    }
    choose(1);
    messages.clear();
    window->toolbarClick(u"AddSelect"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"フォルダが選択されていません"_s});
    // The failing run showed no window, so the count stays at the one cancelled earlier.
    EXPECT_EQ(dialogs.modalsShown(), 1);  // only the cancelled window
    EXPECT_EQ(shape(), before);
}

TEST_F(TreeTest, DraggingNodes) {
    drag(5, 3);  // a condition set onto a folder
    EXPECT_EQ(parentOf(5), 3);
    EXPECT_EQ(tree::TreeView::parentNode(node(5)), node(3));

    // A condition set is not a drop target, so folder 3 keeps parent 1.
    drag(3, 4);  // onto a condition set: nothing
    EXPECT_EQ(parentOf(3), 1);

    drag(1, 3);  // into its own subtree
    EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
    EXPECT_EQ(parentOf(1), 0);

    messages.clear();
    // Nodes 2 and 6 have the same text, so the drop counts as a drop onto itself and nothing
    // happens.
    drag(2, 6);  // onto a folder with the same name: nothing, no message
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(parentOf(2), 1);

    drag(1, 0);  // onto the root, where it already is: it becomes the root's last child
    EXPECT_EQ(parentOf(1), 0);
    drag(2, 0);
    EXPECT_EQ(parentOf(2), 0);
    // Dropping 1 on the root keeps its parent but moves it after 6; then 2 follows it as the last
    // child.
    EXPECT_EQ(shape(), u"0:全ﾃﾞｰﾀ表示(0)[6:東京(0) 1:取引先(0)[3:大阪(0)[5:条件B(8)]] 2:東京(0)[4:条件A(7)]]"_s);
}

}  // namespace
