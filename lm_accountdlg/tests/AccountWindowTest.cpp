/*
 * Exercises the account tree window end to end through the WindowTest fixture. Each test seeds
 * ACCOUNT rows with addRow and opens the window with browse, whose script runs while the window is
 * modal. The tree is checked through shape, the eight toolbar buttons through the enabled string,
 * and the stored rows through rows and column. A dialog the window opens is scripted with then
 * before the press that opens it. Shown messages are read, or answered in advance, through
 * messages.
 */
#include "lm_accountdlg/tests/WindowFixture.h"

#include "platform/forms/testing/KeyboardRound.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"
#include "platform/tree/DragTracker.h"
#include "platform/tree/testing/MouseDrag.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolBar>

namespace {

TEST_F(WindowTest, AnEmptyTableShowsTheRootAlone) {
    bool ran = false;
    browse([&](AccountBrowse& b) {
        ran = true;
        EXPECT_EQ(b.windowTitle(), u"アカウント一覧"_s);
        EXPECT_EQ(b.connectionString, base);
        EXPECT_TRUE(b.conn.isOpen());
        // With no ACCOUNT rows the root is the only node: key 0 with its fixed label.
        EXPECT_EQ(shape(b), u"0:ｱｶｳﾝﾄ"_s);
        EXPECT_EQ(node(b, 0)->foreground(0).color(), QColor(200, 160, 50));
        // Nothing is chosen yet, so of the eight buttons only close is on.
        EXPECT_EQ(enabled(b), u"00000001"_s);
        click(b, 0);
        // A chosen root gives 10010001, that is addf, add and close: the root can take new nodes
        // but has no rename or delete.
        EXPECT_EQ(enabled(b), u"10010001"_s);
        EXPECT_EQ(b.selectedKey, u"0"_s);
        press(b, u"close"_s);
        EXPECT_FALSE(b.isVisible());
    });
    EXPECT_TRUE(ran);
    // Closing the window ends the modal run, after which no AccountBrowse is current.
    EXPECT_EQ(AccountBrowse::current(), nullptr);
}

TEST_F(WindowTest, OpensWithNoRowChosenAndTheToolbarWithinTabReach) {
    const int sales = addRow(0, u"F"_s, u"営業"_s);
    browse([&](AccountBrowse& b) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
        // The tree gets the focus on opening, yet shows no row as chosen.
        EXPECT_EQ(QApplication::focusWidget(), b.accountTree);
        EXPECT_TRUE(formstesting::showsNothingChosen(b.accountTree));
        EXPECT_EQ(enabled(b), u"00000001"_s);
        QWidget* close = b.toolBar->widgetForAction(b.button(u"close"_s));
        EXPECT_EQ(formstesting::tabRound(b.accountTree), QList<QWidget*>{close});  // the commands are off

        click(b, sales);
        EXPECT_EQ(b.accountTree->selectedNode(), node(b, sales));
        // A chosen folder turns on addf, updatef, delf and add. With close that makes five enabled
        // buttons, and the tab round from the tree now has five widgets.
        EXPECT_EQ(enabled(b), u"11110001"_s);
        EXPECT_EQ(formstesting::tabRound(b.accountTree).size(), 5);
        close->setFocus(Qt::TabFocusReason);
        // Keypad Enter on the focused close button closes the window like a click.
        QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(b.isVisible());
    });
}

TEST_F(WindowTest, TheTreeShowsRowsUnderTheirParentsInNumberOrder) {
    const int sales = addRow(0, u"F"_s, u"営業"_s);
    const int a = addRow(0, u"A"_s, u"a"_s);
    const int inner = addRow(sales, u"F"_s, u"内"_s);
    const int b1 = addRow(sales, u"A"_s, u"b"_s);
    const int c1 = addRow(inner, u"A"_s, u"c"_s);
    const int odd = addRow(0, u"X"_s, u"odd"_s);
    addRow(odd, u"A"_s, u"under odd"_s);
    // The kind X row, its child and the row whose parent 999 does not exist all stay out of the
    // tree.
    addRow(999, u"A"_s, u"orphan"_s);
    c.execute(u"UPDATE ACCOUNT SET P_ACCOUNT_NO = ? WHERE ACCOUNT_NO = ?"_s, {sales, inner});
    browse([&](AccountBrowse& b) {
        // Siblings come in key order, so under the root sales precedes a, and under sales the
        // folder inner precedes the account b.
        EXPECT_EQ(shape(b), u"0:ｱｶｳﾝﾄ[%1:営業[%3:内[%5:c] %4:b] %2:a]"_s.arg(sales).arg(a).arg(inner).arg(b1).arg(c1));
        // Folders are drawn in blue, and accounts in dark green at 10 points and not bold.
        EXPECT_EQ(node(b, sales)->foreground(0).color(), QColor(0, 0, 255));
        EXPECT_EQ(node(b, a)->foreground(0).color(), QColor(0, 80, 0));
        EXPECT_EQ(node(b, a)->font(0).pointSize(), 10);
        EXPECT_FALSE(node(b, a)->font(0).bold());
        EXPECT_TRUE(node(b, inner)->isExpanded());
        const struct {
            int key;
            const char16_t* buttons;
        } clicks[] = {{sales, u"11110001"}, {a, u"00001111"}, {0, u"10010001"}, {c1, u"00001111"}};
        for (const auto& k : clicks) {
            click(b, k.key);
            EXPECT_EQ(enabled(b), QString::fromUtf16(k.buttons)) << k.key;
            EXPECT_EQ(b.selectedKey, QString::number(k.key));
        }
        b.reject();
    });
}

TEST_F(WindowTest, NewAndRenamedFolders) {
    const int sales = addRow(0, u"F"_s, u"営業"_s);
    browse([&](AccountBrowse& b) {
        click(b, 0);
        // then is registered before press because the dialog runs modally, and its checks run
        // before press returns.
        then<FolderAdd>([&](FolderAdd& d) {
            EXPECT_EQ(d.windowTitle(), u"アカウントフォルダの追加"_s);
            EXPECT_EQ(forms::lengthLimit(d.nameEdit), 100);
            QTest::keyClicks(d.nameEdit, u"''"_s);
            EXPECT_EQ(d.nameEdit->text(), QString());  // quotes go as they are typed
            d.okButton->click();
            // An empty name is refused with a message, and the dialog stays open for another try.
            EXPECT_EQ(messages.texts(), QStringList{u"正確な文字を入力してください。"_s});
            EXPECT_TRUE(d.isVisible());
            d.nameEdit->setText(u"本'社"_s);
            // A quote is dropped from text that is set as well as from text that is typed.
            EXPECT_EQ(d.nameEdit->text(), u"本社"_s);
            d.okButton->click();
        });
        press(b, u"addf"_s);
        // The new folder has the highest ACCOUNT_NO.
        const int head = c.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt();
        // rows lists each stored row as key<parent:kind name. The new folder sits under the root
        // because the root was chosen.
        EXPECT_EQ(rows(), u"%1<0:F 営業 %2<0:F 本社"_s.arg(sales).arg(head));
        // A folder row leaves SENDER null.
        EXPECT_EQ(column(head, u"SENDER"_s), u"<null>"_s);
        ASSERT_NE(node(b, head), nullptr);
        EXPECT_EQ(node(b, head)->foreground(0).color(), QColor(0, 0, 255));
        EXPECT_EQ(b.addedNode, node(b, head));
        EXPECT_EQ(enabled(b), u"10010001"_s);  // the buttons stay as they were

        // A folder inside a folder, then renamed; a name with "%2" is stored as typed.
        click(b, sales);
        then<FolderAdd>([](FolderAdd& d) {
            d.nameEdit->setText(u"東"_s);
            d.okButton->click();
        });
        press(b, u"addf"_s);
        const int east = c.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt();
        // Adding while a folder is chosen puts the new folder under that folder.
        EXPECT_EQ(column(east, u"P_ACCOUNT_NO"_s), QString::number(sales));
        click(b, east);
        then<FolderAdd>([](FolderAdd& d) {
            EXPECT_EQ(d.windowTitle(), u"アカウントフォルダの修正"_s);
            EXPECT_EQ(d.nameEdit->text(), u"東"_s);
            // The %2 and %1 must reach both the database and the tree unchanged, not be filled in
            // as QString::arg markers.
            d.nameEdit->setText(u"東 %2 %1"_s);
            d.okButton->click();
        });
        press(b, u"updatef"_s);
        EXPECT_EQ(column(east, u"NAME"_s), u"東 %2 %1"_s);
        EXPECT_EQ(tree::TreeView::text(node(b, east)), u"東 %2 %1"_s);

        // A cancelled rename dialog changes nothing in the stored name.
        then<FolderAdd>([](FolderAdd& d) {
            d.nameEdit->setText(u"取消"_s);
            d.cancelButton->click();
        });
        press(b, u"updatef"_s);
        EXPECT_EQ(column(east, u"NAME"_s), u"東 %2 %1"_s);
        b.reject();
    });
}

TEST_F(WindowTest, DeletingAccountsAndFolders) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(f, u"F"_s, u"g"_s);
    addRow(g, u"A"_s, u"deep"_s);
    const int a = addRow(0, u"A"_s, u"a"_s);
    const int kept = addRow(0, u"A"_s, u"kept"_s);
    browse([&](AccountBrowse& b) {
        click(b, a);
        // With Cancel queued as the answer, the confirmation offers OK and Cancel, and the account
        // stays.
        messages.answer(forms::Answer::Cancel);
        press(b, u"del"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか。"_s});
        EXPECT_EQ(messages.shown().at(0).buttons, forms::Buttons::OkCancel);
        EXPECT_NE(node(b, a), nullptr);

        // Pressed again, the deletion goes through: the selection is cleared and the buttons drop
        // back to close only.
        press(b, u"del"_s);
        EXPECT_EQ(node(b, a), nullptr);
        EXPECT_EQ(enabled(b), u"00000001"_s);
        EXPECT_EQ(b.selectedKey, QString());

        click(b, f);
        // Deleting folder f takes g and the account deep with it, leaving only kept under the
        // root.
        press(b, u"delf"_s);
        EXPECT_EQ(shape(b), u"0:ｱｶｳﾝﾄ[%1:kept]"_s.arg(kept));
        EXPECT_EQ(enabled(b), u"00000001"_s);
        b.reject();
    });
    // Once the window is closed the table holds kept alone, so the deletes were stored and not
    // just taken off the tree.
    EXPECT_EQ(rows(), u"%1<0:A kept"_s.arg(kept));
}

TEST_F(WindowTest, DraggingNodes) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int sub = addRow(f, u"F"_s, u"sub"_s);
    const int a = addRow(0, u"A"_s, u"a"_s);
    const int other = addRow(0, u"A"_s, u"other"_s);
    browse([&](AccountBrowse& b) {
        auto* drag = b.findChild<tree::DragTracker*>();
        ASSERT_NE(drag, nullptr);
        // move expands every node so each one has an on-screen rect. It then walks the tracker
        // through press, move, hover and drop at the node centres.
        auto move = [&](int from, int to) {
            b.accountTree->expandAll();
            drag->mouseDown(b.accountTree->visualItemRect(node(b, from)).center());
            drag->mouseMove(Qt::LeftButton);
            drag->dragOver(b.accountTree->visualItemRect(node(b, to)).center());
            drag->dragDrop();
        };
        move(a, other);  // onto an account: nothing
        EXPECT_EQ(column(a, u"P_ACCOUNT_NO"_s), u"0"_s);
        move(a, sub);
        EXPECT_EQ(column(a, u"P_ACCOUNT_NO"_s), QString::number(sub));
        EXPECT_EQ(tree::TreeView::parentNode(node(b, a)), node(b, sub));
        move(f, sub);  // into its own subtree
        // Dropping a folder into its own subtree is refused with a message, and its parent stays
        // 0.
        EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
        EXPECT_EQ(column(f, u"P_ACCOUNT_NO"_s), u"0"_s);
        move(0, f);  // the root never moves
        EXPECT_EQ(tree::TreeView::key(tree::TreeView::parentNode(node(b, f))), u"0"_s);
        // Dropping on the root moves sub to the top level, with parent 0.
        move(sub, 0);
        EXPECT_EQ(column(sub, u"P_ACCOUNT_NO"_s), u"0"_s);
        b.reject();
    });
}

TEST_F(WindowTest, AfterADragTheCommandsActOnTheDraggedNode) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(0, u"F"_s, u"g"_s);
    const int a = addRow(0, u"A"_s, u"a"_s);
    const int kept = addRow(0, u"A"_s, u"kept"_s);
    browse([&](AccountBrowse& b) {
        // An account clicked, another dragged into a folder: 削除 takes the dragged one, the tree's choice.
        click(b, kept);
        // dragWithMouse moves a under f with real mouse events, while kept is the clicked row.
        treetesting::dragWithMouse(b.accountTree, node(b, a), node(b, f));
        EXPECT_EQ(column(a, u"P_ACCOUNT_NO"_s), QString::number(f));
        // After the drop the tree's selection and selectedKey both name the dragged node, not the
        // clicked one.
        EXPECT_EQ(b.accountTree->selectedNode(), node(b, a));
        EXPECT_EQ(b.selectedKey, QString::number(a));
        press(b, u"del"_s);
        EXPECT_EQ(node(b, a), nullptr);
        EXPECT_NE(node(b, kept), nullptr);

        // A folder dragged while an account was clicked: the folder commands are on, and act on it.
        click(b, kept);
        treetesting::dragWithMouse(b.accountTree, node(b, g), node(b, f));
        EXPECT_EQ(b.selectedKey, QString::number(g));
        // The folder's buttons replace the account's, since the choice moved to g.
        EXPECT_EQ(enabled(b), u"11110001"_s);
        press(b, u"delf"_s);
        b.reject();
    });
    // Only f and kept remain, so both a and g were deleted.
    EXPECT_EQ(rows(), u"%1<0:F f %2<0:A kept"_s.arg(f).arg(kept));
}

TEST_F(WindowTest, TheNameBoxesTakeWhatTheNameColumnHolds) {
    const int a = addRow(0, u"A"_s, u"a"_s);
    const QString typed = QString(60, u'名') + QString(50, u'x');  // 110 characters
    browse([&](AccountBrowse& b) {
        // A new folder's box.
        click(b, 0);
        QString shown;
        then<FolderAdd>([&](FolderAdd& d) {
            formstesting::typeText(d.nameEdit, typed);
            shown = d.nameEdit->text();
            d.okButton->click();
        });
        press(b, u"addf"_s);
        // Only the first 100 of the 110 characters reach the box, and the stored name matches what
        // the box showed.
        EXPECT_EQ(shown, typed.left(100));
        EXPECT_EQ(c.scalar(u"SELECT NAME FROM ACCOUNT WHERE KIND='F'"_s).toString(), shown);

        // A rename in place: F2's editor takes as much.
        click(b, a);
        // F2 opens the tree's in-place editor, which carries the same 100-character limit as the
        // dialog's box.
        QTest::keyClick(b.accountTree, Qt::Key_F2);
        auto* editor = b.accountTree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(forms::lengthLimit(editor), 100);
        editor->selectAll();
        formstesting::typeText(editor, typed);
        EXPECT_EQ(editor->text(), typed.left(100));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits after the editor has seen the key
        EXPECT_EQ(column(a, u"NAME"_s), typed.left(100));
        // A rename at the limit is stored without any message.
        EXPECT_TRUE(messages.texts().isEmpty());
        b.reject();
    });
}

TEST_F(WindowTest, RenamingInPlaceStoresTheTextAsTyped) {
    const int a = addRow(0, u"A"_s, u"a"_s);
    browse([&](AccountBrowse& b) {
        bool cancel = false;
        // labelEdited passes the new text and a flag the handler sets to refuse the edit. The
        // quote and the %2 are stored literally.
        Q_EMIT b.accountTree->labelEdited(node(b, a), u"O'Neil %2"_s, &cancel);
        EXPECT_FALSE(cancel);
        EXPECT_EQ(column(a, u"NAME"_s), u"O'Neil %2"_s);
        Q_EMIT b.accountTree->labelEdited(node(b, 0), u"root"_s, &cancel);  // no row: nothing stored
        EXPECT_FALSE(cancel);
        b.conn.close();  // a failing statement is shown and the old text kept
        Q_EMIT b.accountTree->labelEdited(node(b, a), u"x"_s, &cancel);
        EXPECT_TRUE(cancel);
        // The failed statement shows exactly one message.
        EXPECT_EQ(messages.shown().size(), 1);
        b.reject();
    });
    // The table keeps the first rename, because the failed one left it unchanged.
    EXPECT_EQ(rows(), u"%1<0:A O'Neil %2"_s.arg(a));
}

}  // namespace
