/*
 * Exercises the substitution list window as a whole: how seeded REPLACE rows and their results
 * appear as a tree with pictures and colours, which toolbar commands a click enables, and how add,
 * edit, copy, delete, drag and close change both the tree and the tables. Each test seeds rows
 * through tables before withList opens the window, acts through the scripted click, press, message
 * and dialog helpers, checks shape and enabled inside the script, and checks stored rows after the
 * window has closed. The last two tests cover keyboard focus, Tab order and Enter or Space on
 * toolbar buttons.
 */
#include "lm_substedit/tests/ListFixture.h"
#include "platform/db/Error.h"
#include "platform/forms/testing/KeyboardRound.h"
#include "platform/tree/DragTracker.h"

#include <QApplication>
#include <QLabel>
#include <QToolBar>

namespace {

TEST_F(ListTest, TheListShowsFoldersAndDefinitionsWithTheirPictures) {
    tables.addRow(1, 0, u"F"_s, u"案内"_s);
    tables.addRow(2, 1, u"C"_s, u"MIX"_s, 10);
    tables.addRow(3, 0, u"C"_s, u"EMPTY"_s, 11);
    tables.addRow(4, 1, u"F"_s, u"春"_s);
    tables.addRow(5, 4, u"C"_s, u"TEXT"_s, 12);
    tables.addRow(6, 0, u"C"_s, u"MEDIA"_s, 14);
    tables.addResult(10, 2, u"I"_s);
    tables.addResult(20, 2, u"S"_s);
    tables.addResult(12, 5, u"S"_s);
    tables.addResult(13, 5, u"F"_s);
    tables.addResult(14, 6, u"M"_s);
    withList([&](replaceForm& w) {
        EXPECT_EQ(w.windowTitle(), u"置換タイトル一覧"_s);
        EXPECT_EQ(w.connect_db_string, book);
        EXPECT_TRUE(w.conn.isOpen());
        // Folders show value 0 and definitions their own key; folder 4 sits under folder 1 beside
        // definition 2.
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:案内(0)[2:MIX(2) 4:春(0)[5:TEXT(5)]] 3:EMPTY(3) 6:MEDIA(6)]"_s);
        const struct {
            const char16_t* key;
            const char16_t* image;
        } images[] = {{u"0", u"root"},  {u"1", u"close"}, {u"2", u"cond"},
                      {u"3", u"cond2"}, {u"5", u"cond1"}, {u"6", u"cond3"}};
        for (const auto& i : images)
            EXPECT_EQ(tree::TreeView::image(w.definitionTree->node(QString::fromUtf16(i.key))),
                      QString::fromUtf16(i.image));
        EXPECT_EQ(w.definitionTree->node(u"0"_s)->foreground(0).color(), QColor(200, 160, 50));
        EXPECT_EQ(w.definitionTree->node(u"5"_s)->foreground(0).color(), QColor(0, 0, 255));
        // Folder 4 opens expanded even though it is nested inside folder 1.
        EXPECT_TRUE(w.definitionTree->node(u"4"_s)->isExpanded());
        EXPECT_EQ(w.selectedKey, u"0"_s);
        EXPECT_EQ(w.addedNode, w.definitionTree->node(u"0"_s));
        // On open the root is the selected key and the added node, yet only close is enabled.
        EXPECT_EQ(enabled(w), u"00000001"_s);
    });
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ListTest, AnEmptyBookShowsTheRootAlone) {
    withList([&](replaceForm& w) {
        EXPECT_EQ(shape(w), u"0:条件設定(0)"_s);
        click(w, u"0"_s);
        // On the root only addf, add and close are on.
        EXPECT_EQ(enabled(w), u"10010001"_s);
    });
}

TEST_F(ListTest, AClickEnablesTheCommandsOfItsKindAndShowsTheRemark) {
    tables.addRow(1, 0, u"F"_s, u"F"_s);
    tables.addRow(2, 1, u"C"_s, u"K"_s, 5, u"備考です"_s);
    withList([&](replaceForm& w) {
        const struct {
            const char16_t* key;
            const char16_t* buttons;
            const char16_t* remark;
        } clicks[] = {{u"2", u"00001111", u"備考です"}, {u"1", u"11110001", u""}, {u"0", u"10010001", u""}};
        for (const auto& k : clicks) {
            click(w, QString::fromUtf16(k.key));
            EXPECT_EQ(w.selectedKey, QString::fromUtf16(k.key));
            EXPECT_EQ(enabled(w), QString::fromUtf16(k.buttons)) << QString::fromUtf16(k.key).toStdString();
            EXPECT_EQ(w.commentLabel->text(), QString::fromUtf16(k.remark));
            EXPECT_EQ(w.clickedNode, w.definitionTree->node(QString::fromUtf16(k.key)));
        }
    });
}

TEST_F(ListTest, DefinitionsCreatedOneAfterTheOtherGetDistinctNumbers) {
    tables.addRow(1, 0, u"F"_s, u"F"_s);
    withList([&](replaceForm& w) {
        click(w, u"1"_s);
        press(w, u"add"_s);
        EXPECT_EQ(w.mode, replaceForm::Mode::NewDefinition);
        // Under folder 1 the new definition takes REPLACE_NO 2, after the seeded 1, and REPLACE_M
        // number 1; the next, at the root, takes 3 and 2.
        EXPECT_EQ(w.f_replace_no, 2);
        EXPECT_EQ(w.f_replace_m_no, 1);
        click(w, u"0"_s);
        press(w, u"add"_s);
        EXPECT_EQ(w.f_replace_no, 3);
        EXPECT_EQ(w.f_replace_m_no, 2);
        // The tree shows the definitions as stored, every command off until a click.
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:F(0)[2: (2)] 3: (3)]"_s);
        // Definition 3 has no results yet and shows the same picture as the seeded EMPTY
        // definition did.
        EXPECT_EQ(tree::TreeView::image(w.definitionTree->node(u"3"_s)), u"cond2"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);
    });
    EXPECT_EQ(tables.rows(), u"1<0:F F/0 2<1:C  /1 3<0:C  /2"_s);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 3);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 2);
}

TEST_F(ListTest, EditAndCopyHandTheDefinitionToTheEditor) {
    tables.addRow(4, 0, u"C"_s, u"K"_s, 9);
    withList([&](replaceForm& w) {
        // Preset so the check below proves copy overwrites the number.
        w.f_replace_no = 77;
        click(w, u"4"_s);
        press(w, u"copy"_s);
        EXPECT_EQ(w.mode, replaceForm::Mode::CopyDefinition);
        // The editor's load makes the copy and hands over its numbers.
        EXPECT_EQ(w.f_replace_no, 5);
        EXPECT_EQ(w.f_replace_m_no, 1);
        click(w, u"4"_s);
        press(w, u"update"_s);
        EXPECT_EQ(w.mode, replaceForm::Mode::EditDefinition);
        // Edit hands over the stored numbers 4 and 9 and adds no row.
        EXPECT_EQ(w.f_replace_no, 4);
        EXPECT_EQ(w.f_replace_m_no, 9);
    });
    EXPECT_EQ(tables.rows(), u"4<0:C K/9 5<0:C K/1"_s);
}

TEST_F(ListTest, DeletingAFolderAsksAndTakesEverythingBelowIt) {
    tables.addRow(1, 0, u"F"_s, u"top"_s);
    tables.addRow(2, 1, u"F"_s, u"inner"_s);
    tables.addRow(3, 2, u"C"_s, u"K1"_s, 10);
    tables.addRow(4, 0, u"C"_s, u"K2"_s, 11);
    tables.addResult(10, 3, u"S"_s);
    tables.addResult(11, 4, u"S"_s);
    tables.addCond(1, 1, 3);
    withList([&](replaceForm& w) {
        click(w, u"1"_s);
        // With Cancel queued, the OkCancel confirmation is shown and nothing is removed.
        messages.answer(forms::Answer::Cancel);
        press(w, u"delf"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
        EXPECT_EQ(messages.shown()[0].buttons, forms::Buttons::OkCancel);
        EXPECT_EQ(tables.rows(), u"1<0:F top/0 2<1:F inner/0 3<2:C K1/10 4<0:C K2/11"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);

        click(w, u"1"_s);
        // No answer is queued this time and the delete goes ahead: folder 1, folder 2 inside it
        // and definition 3 go together.
        press(w, u"delf"_s);
        EXPECT_EQ(shape(w), u"0:条件設定(0)[4:K2(4)]"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);
    });
    EXPECT_EQ(tables.rows(), u"4<0:C K2/11"_s);
    // Definition 4's REPLACE_M row stays, REPLACE_COND is emptied, and the counter remains 4
    // because deletes never lower it.
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 1);
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 0);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 4);
}

TEST_F(ListTest, DeletingADefinitionTakesItsDecisionTree) {
    tables.addRow(1, 0, u"C"_s, u"K1"_s, 10);
    tables.addRow(2, 0, u"C"_s, u"K2"_s, 11);
    tables.addResult(10, 1, u"S"_s);
    tables.addResult(11, 2, u"S"_s);
    tables.addCond(1, 1, 1);
    tables.addCond(2, 1, 2);
    withList([&](replaceForm& w) {
        click(w, u"1"_s);
        press(w, u"del"_s);
        EXPECT_EQ(shape(w), u"0:条件設定(0)[2:K2(2)]"_s);
    });
    EXPECT_EQ(tables.rows(), u"2<0:C K2/11"_s);
    EXPECT_EQ(c.scalar(u"SELECT REPLACE_NO FROM REPLACE_M"_s).toInt(), 2);
    // Only definition 2's REPLACE_M and REPLACE_COND rows remain.
    EXPECT_EQ(c.scalar(u"SELECT REPLACE_NO FROM REPLACE_COND"_s).toInt(), 2);
}

TEST_F(ListTest, AFailingDeleteIsShownAndLeavesEveryRowAndNode) {
    tables.addRow(1, 0, u"F"_s, u"top"_s);
    tables.addRow(2, 1, u"C"_s, u"K1"_s, 10);
    tables.addRow(3, 1, u"C"_s, u"K2"_s, 11);
    tables.addResult(10, 2, u"S"_s);
    tables.addCond(1, 1, 3);
    // The trigger makes every delete on REPLACE_COND fail partway through the folder delete.
    c.execute(
        u"CREATE TRIGGER refuse BEFORE DELETE ON REPLACE_COND BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    withList([&](replaceForm& w) {
        click(w, u"1"_s);
        press(w, u"delf"_s);
        // Two messages: the confirmation first, then the error text carrying the trigger's
        // message.
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_TRUE(messages.texts()[1].startsWith(u"異常な状態が発生しました"_s));
        EXPECT_TRUE(messages.texts()[1].contains(u"refused"_s));
        // The tree and all three tables stay exactly as seeded.
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:top(0)[2:K1(2) 3:K2(3)]]"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);
    });
    EXPECT_EQ(tables.rows(), u"1<0:F top/0 2<1:C K1/10 3<1:C K2/11"_s);
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 1);
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 1);
}

TEST_F(ListTest, DraggingMovesFoldersAndDefinitionsUnderFolders) {
    tables.addRow(1, 0, u"F"_s, u"A"_s);
    tables.addRow(2, 1, u"F"_s, u"B"_s);
    tables.addRow(3, 0, u"C"_s, u"K"_s, 10);
    tables.addRow(4, 0, u"C"_s, u"L"_s, 11);
    withList([&](replaceForm& w) {
        auto* drag = w.findChild<tree::DragTracker*>();
        ASSERT_NE(drag, nullptr);
        tree::TreeView* t = w.definitionTree;
        // Drives the DragTracker directly, pressing on the centre of one node's rectangle and
        // dropping on the centre of the other.
        const auto dragOnto = [&](const char16_t* from, const char16_t* onto) {
            drag->mouseDown(t->visualItemRect(t->node(QString::fromUtf16(from))).center());
            drag->mouseMove(Qt::LeftButton);
            drag->dragOver(t->visualItemRect(t->node(QString::fromUtf16(onto))).center());
            drag->dragDrop();
        };
        dragOnto(u"3", u"2");  // a definition into a folder
        // Dropping on a definition changes nothing and shows no message; the only message comes
        // from the next drop.
        dragOnto(u"4", u"3");  // onto a definition: nothing
        dragOnto(u"1", u"2");  // a folder into its own subtree: refused
        EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
        dragOnto(u"2", u"0");  // to the top level
        // K now sits under B, and B, moved to the top level, is listed after L.
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:A(0) 4:L(4) 2:B(0)[3:K(3)]]"_s);
    });
    EXPECT_EQ(tables.rows(), u"1<0:F A/0 2<0:F B/0 3<2:C K/10 4<0:C L/11"_s);
}

TEST_F(ListTest, CloseEndsTheCallAndABookThatCannotBeOpenedFailsIt) {
    bool closed = false;
    withList([&](replaceForm& w) {
        press(w, u"close"_s);
        closed = !w.isVisible();
    });
    EXPECT_TRUE(closed);

    replaceClass klass;
    // A book path inside a folder that does not exist cannot be opened.
    klass.CONNECT_STRING = u"Data Source="_s + dir.filePath(u"missing/none.lmdb"_s);
    EXPECT_THROW(klass.replace_show(), db::Error);
    // Only the first list counts, so the failed open throws before showing any window.
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

}  // namespace

namespace {

// The toolbar buttons of those keys, as Tab reaches them.
QList<QWidget*> buttonsOf(const replaceForm& w, const QStringList& keys) {
    QList<QWidget*> out;
    // widgetForAction gives the toolbar button of each action, which is where Tab focus lands.
    for (const QString& key : keys) out << w.toolBar->widgetForAction(w.button(key));
    return out;
}

TEST_F(ListTest, OpensWithNoRowChosenAndAClickChoosesAsBefore) {
    tables.addRow(1, 0, u"F"_s, u"F"_s);
    withList([&](replaceForm& w) {
        w.activateWindow();
        // Waits for activation so the focus checks see the real focus widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_EQ(QApplication::focusWidget(), w.definitionTree);
        // The tree has focus but no row is chosen.
        EXPECT_TRUE(formstesting::showsNothingChosen(w.definitionTree));
        EXPECT_EQ(enabled(w), u"00000001"_s);
        click(w, u"1"_s);
        EXPECT_EQ(w.definitionTree->selectedNode(), w.definitionTree->node(u"1"_s));
        EXPECT_EQ(enabled(w), u"11110001"_s);
    });
}

TEST_F(ListTest, TheToolbarIsWithinTabReachAndEnterOrSpaceRunsItsCommands) {
    tables.addRow(1, 0, u"F"_s, u"F"_s);
    withList([&](replaceForm& w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Tab reaches only enabled buttons, so close alone before any click.
        EXPECT_EQ(formstesting::tabRound(w.definitionTree), buttonsOf(w, {u"close"_s}));  // the others are off
        click(w, u"1"_s);
        EXPECT_EQ(formstesting::tabRound(w.definitionTree),
                  buttonsOf(w, {u"addf"_s, u"updatef"_s, u"delf"_s, u"add"_s, u"close"_s}));

        // Enter on 修正 opens the folder dialog; after it the list shows nothing chosen, as its buttons say.
        QString shownName;
        folderDialog(u"G"_s, true, &shownName);
        QWidget* rename = buttonsOf(w, {u"updatef"_s}).first();
        rename->setFocus(Qt::TabFocusReason);
        // Return on the focused button triggers the rename with the folder dialog queued above.
        QTest::keyClick(rename, Qt::Key_Return);
        EXPECT_EQ(shownName, u"F"_s);
        EXPECT_EQ(tree::TreeView::text(w.definitionTree->node(u"1"_s)), u"G"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);
        EXPECT_TRUE(formstesting::showsNothingChosen(w.definitionTree));

        // Space on 削除 asks first; cancelled, nothing goes.
        click(w, u"1"_s);
        messages.answer(forms::Answer::Cancel);
        QWidget* del = buttonsOf(w, {u"delf"_s}).first();
        del->setFocus(Qt::TabFocusReason);
        // Space triggers the delete; the queued Cancel keeps folder 1.
        QTest::keyClick(del, Qt::Key_Space);
        EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
        EXPECT_NE(w.definitionTree->node(u"1"_s), nullptr);
    });
}

}  // namespace
