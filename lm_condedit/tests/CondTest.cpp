/*
 * Drives the condition-set window that klass.SetCond opens for a folder number. Each modal is
 * scripted with dialogs.onModal before the call that shows it, and the results are then checked in
 * FOLDER, SELECT_COND and the SEQNO counters through the fixture's helpers. A set is created from
 * a folder or from the root, or modified when the folder already carries a SELECT_NO. Value
 * editors opened from the set's grid write their condition rows when they close with OK, whatever
 * the outer window does afterwards. A nested onModal registers the editor's script before the
 * double-click or openField that opens it, because that modal runs inside the outer script.
 */
#include "lm_condedit/tests/CondFixture.h"

#include "platform/db/Error.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/testing/Typing.h"

namespace {

// SEQNO starts at FOLDER 7 and SELECT_COND 4, so the new folder gets number 8 and the set gets
// number 5, while folder 1 keeps SELECT_NO 0 and gains a child.
TEST_F(CondTest, CreatingASetUnderAFolderStartsFromTheFolder) {
    addNode(1, 0, u"取引先"_s, 0);
    c.execute(u"UPDATE FOLDER SET COMMENT = '得意先' WHERE FOLDER_NO = 1"_s);
    c.execute(u"UPDATE SEQNO SET FOLDER = 7, SELECT_COND = 4"_s);
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"抽出条件の作成"_s);
        // Starting from a folder, its name and comment are copied from its row into the boxes.
        EXPECT_EQ(d->findChild<QLineEdit*>(u"nameEdit"_s)->text(), u"取引先"_s);
        EXPECT_EQ(d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->toPlainText(), u"得意先"_s);
        EXPECT_FALSE(d->findChild<QCheckBox*>(u"conditionsOnlyCheck"_s)->isChecked());
        grid::FlexGrid* g = gridOf(d);
        // Every field is listed, each with an empty condition, because no set rows exist yet.
        EXPECT_EQ(shown(g), (QStringList{u"姓:"_s, u"名:"_s, u"メール:"_s, u"誕生日:"_s, u"年齢:"_s, u"DM:"_s, u"備考:"_s}));
        QStringList visible;
        for (int col = 0; col < g->cols(); ++col)
            if (!g->colHidden(col)) visible << g->headerText(col);
        EXPECT_EQ(visible, (QStringList{u"項目名"_s, u"比較内容"_s}));
        EXPECT_EQ(g->colWidth(3), 2400);
        EXPECT_EQ(counter(u"SELECT_COND"_s), 5);  // drawn as the window opened
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"取引先の条件"_s);
        d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->clear();
        press(d, u"okButton"_s);
    });
    klass.SetCond(1);
    EXPECT_EQ(klass.FINAL_TITLE, u"取引先の条件"_s);
    // FINAL_NO is the new folder, not the folder that was passed in.
    EXPECT_EQ(klass.FINAL_NO, 8);
    EXPECT_EQ(klass.SELECT_NO, 5);
    EXPECT_EQ(folders(), u"1<0:取引先/得意先/0 8<1:取引先の条件/ /5"_s);  // an empty comment is stored as " "
    EXPECT_EQ(counter(u"FOLDER"_s), 8);
    EXPECT_EQ(counter(u"SELECT_COND"_s), 5);
}

TEST_F(CondTest, CreatingASetWithTextConditions) {
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>(u"nameEdit"_s)->text(), QString());  // the root has no row to start from
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"山さん'達"_s);
        d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->setPlainText(u"it's"_s);
        // Registered before the double-click below, because the editor's modal runs inside that
        // call and would otherwise find no script waiting.
        dialogs.onModal([&](QDialog* e) {
            EXPECT_EQ(e->windowTitle(), u"抽出条件の設定"_s);
            EXPECT_EQ(e->findChild<QLabel*>(u"fieldLabel"_s)->text(), u"姓"_s);
            // The entry row reads as SNO, value and method; with no rows stored yet, the set's
            // first SNO is 1.
            EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"1  "_s});
            EXPECT_EQ(gridOf(e)->textMatrix(0, 1), u"1"_s);  // the set
            EXPECT_EQ(gridOf(e)->textMatrix(0, 3), u"NAME1"_s);
            EXPECT_EQ(gridOf(e)->textMatrix(0, 4), u"S"_s);
            fill(e, 0, u"山"_s, u"1"_s);
            click(e, 0);  // a complete last row gets a new entry row
            fill(e, 1, u"O'Neil"_s, u"3"_s);
            press(e, u"okButton"_s);
        });
        doubleClick(d, rowOfField(gridOf(d), u"NAME1"_s));
        // The value editor's OK reports completion once.
        EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
        // The method codes come back as names: 1 is 部分一致, 3 is 完全一致 and, in the memo case below, 2
        // is 先頭一致.
        EXPECT_EQ(shown(gridOf(d)).mid(0, 3), (QStringList{u"姓:山(部分一致)"_s, u"姓:O'Neil(完全一致)"_s, u"名:"_s}));
        EXPECT_EQ(gridOf(d)->rowSpan(0, 3), 2);  // the name shows once over its two conditions

        openField(d, u"NOTE"_s, [&](QDialog* e) {  // a memo field has text conditions too
            // SNOs are numbered across the whole set, not per field: after 1 and 2 on NAME1, the
            // memo field's entry row takes 3.
            EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"3  "_s});
            fill(e, 0, u"メモ"_s, u"2"_s);
            press(e, u"okButton"_s);
        });
        EXPECT_EQ(shown(gridOf(d)).last(), u"備考:メモ(先頭一致)"_s);
        press(d, u"okButton"_s);
    });
    // Opening the window drew set 1 and OK drew folder 1, placed under the root.
    klass.SetCond(0);
    EXPECT_EQ(klass.FINAL_TITLE, u"山さん'達"_s);
    EXPECT_EQ(klass.FINAL_NO, 1);
    EXPECT_EQ(klass.SELECT_NO, 1);
    EXPECT_EQ(condRows(), u"1/1:NAME1 S 山 1 | 1/2:NAME1 S O'Neil 3 | 1/3:NOTE S メモ 2"_s);
    // Quotes in the name and the comment are stored exactly as typed.
    EXPECT_EQ(folders(), u"1<0:山さん'達/it's/1"_s);
    EXPECT_EQ(counter(u"FOLDER"_s), 1);
    EXPECT_EQ(counter(u"SELECT_COND"_s), 1);
    // No transaction is left open after both the editors' writes and the window's writes.
    EXPECT_EQ(c.transactionLevel(), 0);
}

TEST_F(CondTest, CancelKeepsWhatTheEditorsCommitted) {
    dialogs.onModal([&](QDialog* d) {
        openField(d, u"NAME2"_s, [&](QDialog* e) {
            fill(e, 0, u"花子"_s, u"3"_s);
            press(e, u"okButton"_s);
        });
        // Cancel drops only the folder; the row the editor committed stays in SELECT_COND under
        // set 1.
        press(d, u"cancelButton"_s);
    });
    klass.SetCond(0);
    EXPECT_EQ(klass.FINAL_TITLE, QString());
    EXPECT_EQ(klass.SELECT_NO, 1);
    EXPECT_EQ(folders(), QString());
    EXPECT_EQ(condRows(), u"1/1:NAME2 S 花子 3"_s);  // no set refers to it any more

    dialogs.onModal([](QDialog* d) { d->reject(); });  // closed by its frame
    klass.SetCond(0);
    // The second opening draws a new set number even though set 1 never reached FOLDER, and
    // without OK no folder number is drawn.
    EXPECT_EQ(klass.SELECT_NO, 2);
    EXPECT_EQ(counter(u"SELECT_COND"_s), 2);
    EXPECT_EQ(counter(u"FOLDER"_s), 0);
}

TEST_F(CondTest, OpeningASetShowsItsConditionsInFieldOrder) {
    // Rows are inserted out of SNO order. The grid shows 山 (SNO 2) before 田 (SNO 5), and 誕生日
    // before 年齢 even though AGE holds the lower SNOs. So display order follows the field list
    // first and then SNO.
    addNode(4, 0, u"条件"_s, 7);
    addText(7, 5, u"NAME1"_s, u"田"_s, u"2"_s);
    addText(7, 2, u"NAME1"_s, u"山"_s, u"1"_s);
    const QString others[] = {
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_F_VAL, N_F_METHOD) VALUES (7, 1, 'AGE', 'N', 20, '1')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_T_VAL, N_T_METHOD) VALUES (7, 3, 'AGE', 'N', 60.5, '2')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, D_F_VAL, D_F_METHOD) VALUES (7, 4, 'BIRTH', 'D', '1990/04/01', '1')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, D_F_VAL, D_F_METHOD, D_T_VAL, D_T_METHOD) "
        u"VALUES (7, 9, 'BIRTH', 'D', '2000/01/01', '2', '2001/01/01', '1')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, B_VAL) VALUES (7, 6, 'DM', 'B', TRUE)"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_VAL, S_METHOD) VALUES (7, 7, 'MAIL1', 'S', 'x', '4')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE) VALUES (7, 8, 'DM', 'B')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_VAL, S_METHOD) VALUES (7, 10, 'GONE', 'S', 'x', '1')"_s,
        u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_VAL, S_METHOD) VALUES (8, 1, 'NAME2', 'S', 'x', '1')"_s,
    };
    // SNO 7 has text method 4, outside 1 to 3, and SNO 8 is a yes/no row with no B_VAL; each is
    // left out with a message. The GONE row and the set-8 row are not shown and raise no message.
    for (const QString& sql : others) c.execute(sql);
    // Numeric and date bounds read method 1 as inclusive and method 2 as exclusive, marked （含まない）;
    // for example, the 2000/01/01 lower bound uses method 2.
    const QStringList all{u"姓:山(部分一致)"_s,
                          u"姓:田(先頭一致)"_s,
                          u"名:"_s,
                          u"メール:"_s,
                          u"誕生日:1990/04/01から"_s,
                          u"誕生日:2000/01/01から（含まない）2001/01/01まで"_s,
                          u"年齢:20から"_s,
                          u"年齢:60.5まで（含まない）"_s,
                          u"DM:はい"_s,
                          u"備考:"_s};
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"抽出条件の修正"_s);
        EXPECT_EQ(shown(gridOf(d)), all);
        EXPECT_EQ(gridOf(d)->textMatrix(0, 6), u"2"_s);  // the row's SNO
        // Row 4 starts 誕生日, whose two conditions share one name cell.
        EXPECT_EQ(gridOf(d)->rowSpan(4, 3), 2);
        auto* check = d->findChild<QCheckBox*>(u"conditionsOnlyCheck"_s);
        // The messages from the opening fill are cleared, so what remains comes from the two
        // clicks below, each of which refills the grid.
        messages.clear();
        check->click();
        // Conditions-only hides the fields that have no condition rows, such as 名, メール and 備考.
        EXPECT_EQ(shown(gridOf(d)), (QStringList{u"姓:山(部分一致)"_s, u"姓:田(先頭一致)"_s, u"誕生日:1990/04/01から"_s,
                                                 u"誕生日:2000/01/01から（含まない）2001/01/01まで"_s, u"年齢:20から"_s,
                                                 u"年齢:60.5まで（含まない）"_s, u"DM:はい"_s}));
        check->click();
        EXPECT_EQ(shown(gridOf(d)), all);
    });
    klass.SetCond(4);
    // Rows that show no text are skipped with a message each time the grid fills; filling goes on.
    const QStringList skipped{u"文字の比較方法はありません（部分一致|先頭一致|完全一致）。"_s, u"設定のBOOLEANはない。"_s};
    EXPECT_EQ(messages.texts(), skipped + skipped);
    EXPECT_EQ(klass.FINAL_TITLE, QString());  // closed without OK
    // SELECT_NO comes from folder 4's row even though the window closed without OK.
    EXPECT_EQ(klass.SELECT_NO, 7);
}

TEST_F(CondTest, ARowOfAnUnknownKindKeepsTheWindowShut) {
    addNode(4, 0, u"条件"_s, 7);
    // USE_TYPE X is not a known kind; meeting it on the first fill stops before any window is
    // shown.
    c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE) VALUES (7, 1, 'NAME1', 'X')"_s);
    klass.SetCond(4);
    EXPECT_EQ(messages.texts(), QStringList{u"設定のField_IDの属性を知らない。"_s});
    EXPECT_EQ(dialogs.modalsShown(), 0);
    EXPECT_EQ(klass.FINAL_TITLE, QString());

    // Met while the window is open, the row closes it.
    c.execute(u"UPDATE SELECT_COND SET USE_TYPE = 'S', S_VAL = 'a', S_METHOD = '1'"_s);
    messages.clear();
    bool stillOpen = true;
    dialogs.onModal([&](QDialog* d) {
        // This row is added after the window opened, so only the refill started by the checkbox
        // meets it.
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE) VALUES (7, 2, 'NAME2', 'X')"_s);
        d->findChild<QCheckBox*>(u"conditionsOnlyCheck"_s)->click();
        // Read inside the script, while the dialog is still in hand.
        stillOpen = d->isVisible();
    });
    klass.SetCond(4);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(messages.texts(), QStringList{u"設定のField_IDの属性を知らない。"_s});
}

TEST_F(CondTest, ANodeWithoutARowShowsNoWindow) {
    // Folder 42 has no row, so a message is shown and no set number is drawn.
    klass.SetCond(42);
    EXPECT_EQ(messages.texts(), QStringList{u"このフォルダNOがありません。"_s});
    EXPECT_EQ(dialogs.modalsShown(), 0);
    EXPECT_EQ(klass.FINAL_TITLE, QString());
    EXPECT_EQ(counter(u"SELECT_COND"_s), 0);
}

TEST_F(CondTest, NameChecks) {
    const struct {
        QString name;
        QString message;
        bool focusOnName;
    } refused[] = {{QString(), u"条件名が必須です。"_s, false}};
    for (const auto& r : refused) {
        messages.clear();
        bool stillOpen = false;
        bool nameHasFocus = false;
        dialogs.onModal([&](QDialog* d) {
            d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(r.name);
            d->findChild<QPushButton*>(u"okButton"_s)->setFocus();
            press(d, u"okButton"_s);
            stillOpen = d->isVisible();
            nameHasFocus = d->focusWidget() == d->findChild<QLineEdit*>(u"nameEdit"_s);
        });
        klass.SetCond(0);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(nameHasFocus, r.focusOnName);
        EXPECT_EQ(messages.texts(), QStringList{r.message});
        EXPECT_EQ(klass.FINAL_TITLE, QString());
    }
    EXPECT_EQ(folders(), QString());
    // The box takes what FOLDER_NAME holds, characters counted as the table counts them: typing past it
    // keeps 100, and those are stored.
    messages.clear();
    // This code point lies outside the Basic Multilingual Plane and takes two UTF-16 units, so
    // QString::size counts it twice.
    const QString wide = u"\U00020BB7"_s;
    for (const QString& typed : {QString(110, u'長'), wide.repeated(110)}) {
        QString shown;
        dialogs.onModal([&](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>(u"nameEdit"_s);
            formstesting::typeText(name, typed);
            shown = name->text();
            press(d, u"okButton"_s);
        });
        klass.SetCond(0);
        // For 110 copies of '長', 110*100/110 keeps 100. For 110 wide characters, size is 220 and
        // 220*100/110 keeps 200 units, which is still 100 characters.
        EXPECT_EQ(shown, typed.left(typed.size() * 100 / 110));
        EXPECT_EQ(klass.FINAL_TITLE, shown);
        EXPECT_EQ(c.scalar(u"SELECT FOLDER_NAME FROM FOLDER WHERE FOLDER_NO=?"_s, {klass.FINAL_NO}).toString(), shown);
    }
    // Cutting the text while typing raises no message.
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(CondTest, ModifyingASetChangesOnlyItsNameAndComment) {
    // Folder 4 already has set 7, so the window modifies that set; the counters are set to 4 and 7
    // so the checks below show that nothing was drawn.
    addNode(3, 0, u"フォルダ"_s, 0);
    addNode(4, 3, u"旧名"_s, 7);
    addText(7, 1, u"NAME1"_s, u"山"_s, u"1"_s);
    c.execute(u"UPDATE SEQNO SET FOLDER = 4, SELECT_COND = 7"_s);
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>(u"nameEdit"_s)->text(), u"旧名"_s);
        // The comment c is the one addNode stores, as the folders() result below also shows.
        EXPECT_EQ(d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->toPlainText(), u"c"_s);
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"新名"_s);
        d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->setPlainText(u"新しい'説明"_s);
        press(d, u"okButton"_s);
    });
    klass.SetCond(4);
    EXPECT_EQ(klass.FINAL_TITLE, u"新名"_s);
    EXPECT_EQ(klass.FINAL_NO, 4);
    EXPECT_EQ(klass.SELECT_NO, 7);
    EXPECT_EQ(folders(), u"3<0:フォルダ/c/0 4<3:新名/新しい'説明/7"_s);
    // The set's condition row is untouched by the rename.
    EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1"_s);
    EXPECT_EQ(counter(u"FOLDER"_s), 4);
    EXPECT_EQ(counter(u"SELECT_COND"_s), 7);
}

TEST_F(CondTest, DeletingASetTakesOnlyItsRows) {
    addNode(4, 0, u"七"_s, 7);
    addNode(5, 0, u"八"_s, 8);
    for (int set : {7, 8})
        for (int sno : {1, 2}) addText(set, sno, u"NAME1"_s, u"v"_s, u"1"_s);
    // Folder 4 and set 7's two rows are removed; folder 5 and set 8 stay.
    klass.DeleteCond(4);
    EXPECT_EQ(folders(), u"5<0:八/c/8"_s);
    EXPECT_EQ(condRows(), u"8/1:NAME1 S v 1 | 8/2:NAME1 S v 1"_s);

    // One transaction: a failing step leaves the set whole.
    c.execute(u"CREATE TRIGGER refuse BEFORE DELETE ON FOLDER BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    // The trigger aborts only the FOLDER delete, yet set 8's rows are still there afterwards.
    EXPECT_THROW(klass.DeleteCond(5), db::Error);
    EXPECT_EQ(condRows(), u"8/1:NAME1 S v 1 | 8/2:NAME1 S v 1"_s);
    EXPECT_EQ(folders(), u"5<0:八/c/8"_s);
}

TEST_F(CondTest, NumbersGoPastSixteenBits) {
    // Both counters start beyond the 16-bit range: FOLDER 70000 gives folder 70001, and
    // SELECT_COND 40000 gives set 40001.
    c.execute(u"UPDATE SEQNO SET FOLDER = 70000, SELECT_COND = 40000"_s);
    addText(40001, 32767, u"NAME2"_s, u"x"_s, u"1"_s);  // left by a cancelled set that drew the same number
    dialogs.onModal([&](QDialog* d) {
        openField(d, u"NAME1"_s, [&](QDialog* e) {
            // The entry row is the stored maximum, 32767, plus one, so it counts the leftover row
            // that carries the same set number.
            EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"32768  "_s});
            fill(e, 0, u"山"_s, u"1"_s);
            press(e, u"okButton"_s);
        });
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"大きな番号"_s);
        press(d, u"okButton"_s);
    });
    klass.SetCond(0);
    EXPECT_EQ(klass.FINAL_NO, 70001);
    EXPECT_EQ(klass.SELECT_NO, 40001);
    // The leftover row stays and becomes part of the new set, because the two share a number.
    EXPECT_EQ(condRows(), u"40001/32767:NAME2 S x 1 | 40001/32768:NAME1 S 山 1"_s);
}

}  // namespace

namespace {

// Enter where the focus lands on opening each value editor (the grid, or the drop-down): every one has an
// OK, its default; 削除 never is.
TEST_F(CondTest, EnterOnOpeningTheValueEditorsPressesNothingButOk) {
    addNode(4, 0, u"条件"_s, 7);
    const struct {
        QString field;
        formstesting::EnterRow expected;
    } rows[] = {
        {u"NAME1"_s, {u"text_cond"_s, u"okButton"_s, u"okButton"_s}},
        {u"BIRTH"_s, {u"date_cond"_s, u"okButton"_s, u"okButton"_s}},
        {u"AGE"_s, {u"number_cond"_s, u"okButton"_s, u"okButton"_s}},
        {u"DM"_s, {u"yesno_cond"_s, u"okButton"_s, u"okButton"_s}},
    };
    // Each field's editor is opened and rejected, and then the set window is rejected, so nothing
    // is written; the EnterSeen captured on opening is checked afterwards against the row's
    // expected values.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field.toStdString());
        formstesting::EnterSeen seen;
        dialogs.onModal([&](QDialog* d) {
            openField(d, row.field, [&](QDialog* e) {
                // Captured as soon as the editor opens, before reject closes it.
                seen = formstesting::enterSeen(e);
                e->reject();
            });
            d->reject();
        });
        klass.SetCond(4);
        formstesting::expectEnter(seen, row.expected);
    }
}

}  // namespace
