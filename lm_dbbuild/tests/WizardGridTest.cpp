/*
 * Drives the database-creation wizard through scripted user actions: templates taken from the tree
 * into the field grid, cell edits that depend on the row's kind, the checks on each edit, moving
 * and removing rows, how wide numbers and names are drawn, rows loaded from an existing book
 * staying on top, the tree's look, and where Ctrl+C goes. Each test hands run() a script that
 * plays the user while the modal wizard is up, and compares the message texts recorded by
 * messages. Grid columns are read by number: 0 row number, 1 id, 2 name, 3 type, 4 size, 5 input
 * method, 9 loaded.
 */
#include "lm_dbbuild/tests/WizardFixture.h"

#include "platform/forms/Twips.h"

#include <QClipboard>
#include <QStyle>

namespace {

TEST_F(WizardTest, TemplatesGoAfterTheFirstSelectedRow) {
    run(newBook, [&] {
        pick({u"1"_s});  // a folder
        // A folder or the root picked alone leaves the use button off; only items turn it on.
        EXPECT_FALSE(useTemplatesButton->isEnabled());
        pick({u"0"_s});  // the root
        EXPECT_FALSE(useTemplatesButton->isEnabled());
        // Items 12 and 10 are added in tree order, 10 (NAME1) then 12 (MAIL1), and both new rows
        // end up selected.
        pick({u"12"_s, u"10"_s});
        useTemplatesButton->click();
        EXPECT_EQ(fieldGrid->selectedRows(), (QList<int>{0, 1}));
        clickRow(fieldGrid, 0);
        // With row 0 selected, item 15 (NOTE) goes in right after it, pushing MAIL1 down to the
        // third row.
        pick({u"15"_s});
        useTemplatesButton->click();
        EXPECT_EQ(rows(), u"1|NAME1|姓|文字|20|ON|1|\n2|NOTE|備考|メモ||ON||\n3|MAIL1|メール|文字|100|OFF|1|"_s);
        EXPECT_EQ(fieldGrid->row(), 1);  // one node: the new row is the current one
        EXPECT_EQ(fieldGrid->selectedRows(), QList<int>{1});
        // Row 1 is current, so NAME1 goes in as the third row, and OK reports rows 1 and 3 as the
        // same.
        pick({u"10"_s});
        useTemplatesButton->click();  // again: only OK finds the repeat
        EXPECT_EQ(fieldGrid->rows(), 4);
        okButton->click();
        EXPECT_EQ(messages.texts(),
                  QStringList{u"項目ID あるいは項目名は重複しています。 \n行： 1　と  3　重複"_s});
        // The duplicate keeps the wizard open.
        EXPECT_TRUE(w.isVisible());
    });
}

TEST_F(WizardTest, EditingFollowsTheRowKind) {
    run(newBook, [&] {
        pick({u"10"_s, u"11"_s, u"13"_s});
        useTemplatesButton->click();  // NAME2, NAME1 (built in), BIRTH
        // Row 1 is the built-in NAME1, whose name and size do not open; row 0, NAME2, takes a new
        // name.
        EXPECT_FALSE(edit(1, 2, u"氏"_s));
        EXPECT_FALSE(edit(1, 4, u"30"_s));
        EXPECT_TRUE(edit(0, 2, u"名前"_s));
        EXPECT_FALSE(edit(0, 0, u"9"_s));  // the row number
        EXPECT_FALSE(edit(2, 4, u"8"_s));   // a date has no size
        EXPECT_FALSE(edit(2, 5, u"ON"_s));  // nor an input method
        // The date row's input-method list offers a blank but not ON.
        EXPECT_TRUE(edit(2, 5, u" "_s));

        clickRow(fieldGrid, 2);
        addFieldButton->click();
        // The new row goes in after row 2 and starts with ON.
        EXPECT_EQ(fieldGrid->textMatrix(3, 5), u"ON"_s);
        EXPECT_TRUE(edit(3, 4, u"20"_s));
        // Switching to 数字 empties the size at once but clears ON only once the row is chosen
        // again, after which the size no longer opens; switching to メモ brings ON back the same
        // way.
        EXPECT_TRUE(edit(3, 3, u"数字"_s));
        EXPECT_EQ(fieldGrid->textMatrix(3, 4), QString());  // at once
        EXPECT_EQ(fieldGrid->textMatrix(3, 5), u"ON"_s);    // until the row is chosen again
        clickRow(fieldGrid, 0);
        clickRow(fieldGrid, 3);
        EXPECT_EQ(fieldGrid->textMatrix(3, 5), QString());
        EXPECT_FALSE(edit(3, 4, u"20"_s));
        EXPECT_TRUE(edit(3, 3, u"メモ"_s));
        clickRow(fieldGrid, 0);
        clickRow(fieldGrid, 3);
        EXPECT_EQ(fieldGrid->textMatrix(3, 5), u"ON"_s);
        EXPECT_TRUE(edit(3, 5, u"OFF"_s));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    });
}

TEST_F(WizardTest, EachEditIsChecked) {
    const QString size = u"1行目のデータサイズは1以上、255以下でなければなりません｡"_s;
    const QString unusable = u"使用不可の文字があるので､その文字が削除されます｡"_s;
    const struct {
        int col;
        QString typed;
        QString kept;
        QStringList shown;
    } cases[] = {
        {4, u"300"_s, QString(), {size}},
        {4, u"1234"_s, u"123"_s, {size}},
        {4, u"9999"_s, QString(), {size, size}},
        {4, u"12.5"_s, QString(), {size, size}},
        {4, u"abc"_s, QString(), {size}},
        {4, u"40"_s, u"40"_s, {}},
        {1, u"漢字1"_s, u"1"_s, {unusable}},
        {1, u"A=A OR 1"_s, u"AAOR1"_s, {unusable}},
        {1, u"TEL'1"_s, u"TEL1"_s, {}},
        {1, u"TEL_1"_s, u"TEL_1"_s, {}},
        {2, u"O'Brien"_s, u"OBrien"_s, {}},
    };
    run(newBook, [&] {
        addFieldButton->click();
        // Each case edits row 0: a size outside 1 to 255, or not a whole number, is emptied with
        // the size warning, once or twice as listed, and 1234 is kept as 123. An id drops the
        // characters it cannot hold, warning for the kanji and for the = and spaces but not for
        // the apostrophe.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            messages.clear();
            ASSERT_TRUE(edit(0, c.col, c.typed));
            EXPECT_EQ(fieldGrid->textMatrix(0, c.col), c.kept);
            EXPECT_EQ(messages.texts(), c.shown);
            const QList<forms::ScriptedMessages::Shown> shown = messages.shown();
            // Every warning here uses the exclamation icon.
            for (const auto& s : shown) EXPECT_EQ(s.icon, forms::Icon::Exclamation);
        }

        // Keys typed into the size of a text field: a warning for each key but a digit, and the key stays.
        messages.clear();
        QWidget* editor = openEditor(0, 4);
        ASSERT_NE(editor, nullptr);
        qobject_cast<QLineEdit*>(editor)->clear();
        // Typing 1x warns once for the x, which stays until Backspace takes it; Left then puts the
        // 2 before the 1, so 21 is kept.
        QTest::keyClicks(editor, u"1x"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Left);
        QTest::keyClicks(editor, u"2"_s);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.texts(), QStringList{u"数字を入力してください。"_s});
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), u"21"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(fieldGrid->textMatrix(0, 4), u"21"_s);
    });
}

TEST_F(WizardTest, RowsMoveAndGoOnlyAmongNewRows) {
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < fieldGrid->rows(); ++r)
            out << fieldGrid->textMatrix(r, 0) + fieldGrid->textMatrix(r, 1);
        return out.join(u' ');
    };
    run(newBook, [&] {
        for (const QString& id : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
            addFieldButton->click();
            fieldGrid->setTextMatrix(fieldGrid->row(), 1, id);
        }
        // Each new row went in after the current one.
        EXPECT_EQ(ids(), u"1A 2B 3C 4D"_s);
        // Up on the first row and Down on the last refuse with a message that has no icon.
        clickRow(fieldGrid, 0);
        upButton->click();
        clickRow(fieldGrid, 3);
        downButton->click();
        EXPECT_EQ(messages.texts(), (QStringList{u"最初のレコードです。"_s, u"最後のレコードです。"_s}));
        EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::None);
        messages.clear();

        clickRow(fieldGrid, 1);
        // B and D each swap with the row above, giving B A D C, and the selection follows them to
        // rows 0 and 2; column 0 still numbers 1 to 4.
        clickRow(fieldGrid, 3, Qt::ControlModifier);
        upButton->click();
        EXPECT_EQ(ids(), u"1B 2A 3D 4C"_s);
        EXPECT_EQ(fieldGrid->selectedRows(), (QList<int>{0, 2}));
        downButton->click();
        EXPECT_EQ(ids(), u"1A 2B 3C 4D"_s);
        // D stays at the bottom while B steps past C; on the next Down, B sits just above D and
        // neither moves, with no message.
        downButton->click();
        EXPECT_EQ(ids(), u"1A 2C 3B 4D"_s);  // D is at the bottom already
        downButton->click();
        EXPECT_EQ(ids(), u"1A 2C 3B 4D"_s);
        EXPECT_TRUE(messages.texts().isEmpty());

        clickRow(fieldGrid, 0);
        clickRow(fieldGrid, 2, Qt::ControlModifier);
        // Removing A and B leaves C and D, and the remove button turns off.
        removeRowsButton->click();
        EXPECT_EQ(ids(), u"1C 2D"_s);
        EXPECT_FALSE(removeRowsButton->isEnabled());
    });
}

TEST_F(WizardTest, RowNumbersShowWhole) {
    run(newBook, [&] {
        // The cell's text is drawn inside the style's margins and cut with "…" when it does not fit there.
        const int margin =
            fieldGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fieldGrid) + 1;
        const QFontMetrics metrics(fieldGrid->font());
        // Column 0 is at least 300 twips wide, and for 1, 9, 10 and 100 rows the last number fits
        // between its cell's margins.
        EXPECT_GE(fieldGrid->columnWidth(0), forms::twipsToPixels(300));
        for (const int count : {1, 9, 10, 100}) {
            SCOPED_TRACE(count);
            while (fieldGrid->rows() < count) addFieldButton->click();
            const QString number = fieldGrid->textMatrix(count - 1, 0);
            EXPECT_EQ(number, QString::number(count));
            EXPECT_GE(fieldGrid->visualRect(cell(count - 1, 0)).width() - 2 * margin,
                      metrics.horizontalAdvance(number));
        }
    });
}

// Ids and names show whole, loaded (メールアドレス1, 最終訪問日) or typed.
TEST_F(WizardTest, IdsAndNamesShowWhole) {
    testing_books::makeBook(dir, u"long.lmdb"_s,
                            {testing_books::textField(u"MAIL1"_s, u"メールアドレス1"_s, 100),
                             testing_books::typedField(u"LAST_VISIT_DATE"_s, u"最終訪問日"_s, u"日付"_s)});
    run(dir.filePath(u"long.lmdb"_s), [&] {
        addFieldButton->click();
        // The name is set directly and afterEdit is called as an edit would; row 2 is the new row
        // after the two loaded ones.
        fieldGrid->setTextMatrix(2, 2, u"会社名フリガナ（全角カナ）"_s);
        fieldGrid->afterEdit(2, 2);
        const int margin = fieldGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fieldGrid) + 1;
        const QFontMetrics metrics(fieldGrid->font());
        for (const auto& [row, col] : {std::pair{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}) {
            const QString text = fieldGrid->textMatrix(row, col);
            EXPECT_GE(fieldGrid->visualRect(cell(row, col)).width() - 2 * margin, metrics.horizontalAdvance(text))
                << text.toStdString();
        }
    });
}

TEST_F(WizardTest, LoadedRowsStayOnTop) {
    testing_books::makeBook(dir, u"two.lmdb"_s, {testing_books::textField(u"NAME1"_s, u"姓"_s, 20),
                                                 testing_books::textField(u"MAIL1"_s, u"メール"_s, 100)});
    const QString path = dir.filePath(u"two.lmdb"_s);
    run(path, [&] {
        addFieldButton->click();  // nothing selected: after the last row
        EXPECT_EQ(fieldGrid->rows(), 3);
        EXPECT_EQ(fieldGrid->textMatrix(2, 9), QString());
        clickRow(fieldGrid, 2);
        // With only the new row 2 selected, up, remove and down are on and use is off; up still
        // refuses, since the row above is loaded.
        EXPECT_EQ(movesEnabled(), u"1011"_s);
        upButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"元のレコードの上に移動できません。"_s});

        clickRow(fieldGrid, 1, Qt::ControlModifier);
        // A loaded row in the selection turns all four off.
        EXPECT_EQ(movesEnabled(), u"0000"_s);
        clickRow(fieldGrid, 1);
        addFieldButton->click();  // a loaded row selected: at the end
        EXPECT_EQ(fieldGrid->rows(), 4);
        EXPECT_EQ(fieldGrid->row(), 3);
        clickRow(fieldGrid, 1);
        clickRow(fieldGrid, 2, Qt::ControlModifier);
        removeRowsButton->setEnabled(true);  // as if it were not disabled
        removeRowsButton->click();
        EXPECT_EQ(fieldGrid->rows(), 4);  // a loaded row first: nothing goes
    });
    // After the wizard, the book holds exactly its two loaded fields, with their sizes and order.
    EXPECT_EQ(fields(db::makeConnectionString(path, u"pw"_s)), u"NAME1:姓:T:20:1:1 MAIL1:メール:T:100:1:2"_s);
}

TEST_F(WizardTest, TheTreeShowsEveryTemplate) {
    run(newBook, [&] {
        // Writes each node's key, followed by its children in brackets.
        std::function<QString(const tree::Node*)> dump = [&](const tree::Node* n) {
            QStringList children;
            for (int i = 0; i < n->childCount(); ++i) children << dump(n->child(i));
            const QString key = tree::TreeView::key(n);
            return children.isEmpty() ? key : QString(key + u'(' + children.join(u',') + u')');
        };
        ASSERT_EQ(templateTree->topLevelItemCount(), 1);
        const tree::Node* root = templateTree->topLevelItem(0);
        // Folder 3 sits in folder 5, numbered after it; item 16's parent is missing.
        EXPECT_EQ(dump(root), u"0(1(11,10),2(12,13),5(3(14)),15,16)"_s);
        EXPECT_EQ(root->text(0), u"全部の項目"_s);
        // The root and folder 3 show expanded, and node 14 shows its name rather than its key.
        EXPECT_TRUE(root->isExpanded());
        EXPECT_TRUE(templateTree->node(u"3"_s)->isExpanded());
        EXPECT_EQ(templateTree->node(u"14"_s)->text(0), u"会社名"_s);
        const struct {
            QString key;
            QColor colour;
            QString picture;
        } looks[] = {{u"0"_s, QColor(200, 160, 50), u"close"_s},
                     {u"5"_s, QColor(0, 0, 255), u"close"_s},
                     {u"10"_s, QColor(0, 80, 0), u"f2"_s},
                     {u"11"_s, QColor(0, 80, 0), u"f1"_s}};
        // Root, folders and items each have their own colour and picture; none is bold, and folder
        // 5 uses 10 point.
        for (const auto& l : looks) {
            SCOPED_TRACE(l.key.toStdString());
            const tree::Node* n = templateTree->node(l.key);
            EXPECT_EQ(n->foreground(0).color(), l.colour);
            EXPECT_EQ(tree::TreeView::value(n), l.picture);
            EXPECT_FALSE(n->font(0).bold());
        }
        EXPECT_EQ(templateTree->node(u"5"_s)->font(0).pointSizeF(), 10.0);
    });
}

TEST_F(WizardTest, ClipboardKeysDoNotReachTheTree) {
    run(newBook, [&] {
        w.activateWindow();
        // The window must be active so the key clicks reach the focused tree.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        pick({u"10"_s});
        templateTree->setFocus();
        QApplication::clipboard()->setText(u"clip"_s);
        // Ctrl+C on the tree leaves the clipboard as set, yet Down from item 10, last in folder 1,
        // still moves to folder 2.
        QTest::keyClick(templateTree, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), u"clip"_s);
        QTest::keyClick(templateTree, Qt::Key_Down);  // other keys still move
        EXPECT_EQ(tree::TreeView::key(templateTree->currentItem()), u"2"_s);

        addFieldButton->click();
        ASSERT_TRUE(edit(0, 2, u"コピー"_s));
        clickRow(fieldGrid, 0);
        fieldGrid->setCurrentIndex(cell(0, 2));
        fieldGrid->setFocus();
        // In the grid, Ctrl+C copies the current cell's text.
        QTest::keyClick(fieldGrid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), u"コピー"_s);  // the grid is not the tree
    });
}

}  // namespace
