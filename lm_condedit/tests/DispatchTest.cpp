/*
 * Checks how the condition-set window picks and opens a value editor: which editor each FIELD.ATTR
 * selects, which SNO the editor's rows start from, and what happens when there is no current row.
 * Each case registers scripts for the set window and, nested inside it, for the editor, and then
 * calls klass.SetCond. The editor is read or rejected inside its own script, so no case stores a
 * condition through OK.
 */
#include "lm_condedit/tests/CondFixture.h"

namespace {

TEST_F(CondTest, TheEntryRowTakesTheNextNumberOfTheSet) {
    // The entry row's SNO is one past the set's highest SNO on any field. Rows 1 to 5 on NAME2
    // give 6; row 4 on NAME2 plus rows 2 and 3 on NAME1 give 5, listed after NAME1's own rows.
    const struct {
        const char* name;
        QList<int> otherFields;  // SNOs stored on NAME2
        QList<int> ownRows;      // SNOs stored on NAME1
        QStringList editor;
        bool condMode;
    } cases[] = {
        {"a set without rows", {}, {}, {u"1  "_s}, false},
        {"rows 1 to 5 on another field", {1, 2, 3, 4, 5}, {}, {u"6  "_s}, false},
        {"rows of its own", {4}, {2, 3}, {u"2 v 1"_s, u"3 v 1"_s, u"5  "_s}, true},
    };
    // Each case gets its own folder and set, numbered 11 upward, with the folder number and the
    // set number equal.
    int set = 10;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++set;
        addNode(set, 0, u"set"_s, set);
        for (int sno : k.otherFields) addText(set, sno, u"NAME2"_s, u"w"_s, u"2"_s);
        for (int sno : k.ownRows) addText(set, sno, u"NAME1"_s, u"v"_s, u"1"_s);
        QStringList rows;
        // Starts opposite to the expected value, so the check proves the window actually wrote
        // cond_mode.
        bool condMode = !k.condMode;
        dialogs.onModal([&](QDialog* d) {
            openField(d, u"NAME1"_s, [&](QDialog* e) {
                rows = editorRows(gridOf(e));
                condMode = static_cast<cond*>(d)->cond_mode;
            });
        });
        klass.SetCond(set);
        EXPECT_EQ(rows, k.editor);
        EXPECT_EQ(condMode, k.condMode);
    }
}

TEST_F(CondTest, EachAttributeOpensItsEditor) {
    // NAME2's ATTR becomes X, which no editor handles; the result is a message and no window.
    c.execute(u"UPDATE FIELD SET ATTR = 'X' WHERE FIELD_ID = 'NAME2'"_s);
    const struct {
        QString field;
        QString editor;  // the window opened over the set, "" for none
        QStringList messages;
    } cases[] = {
        {u"NAME1"_s, u"text_cond"_s, {}},   {u"NOTE"_s, u"text_cond"_s, {}},
        {u"BIRTH"_s, u"date_cond"_s, {}},   {u"AGE"_s, u"number_cond"_s, {}},
        {u"DM"_s, u"yesno_cond"_s, {}},     {u"NAME2"_s, QString(), {u"設定のField_IDの属性を知らない。"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field.toStdString());
        messages.clear();
        QString opened;
        dialogs.onModal([&](QDialog* d) {
            dialogs.onModal([&](QDialog* e) {
                opened = e->objectName();
                e->reject();
            });
            // The row is selected and the button is pressed, instead of double-clicking, so the
            // button's path is the one exercised.
            gridOf(d)->selectRow(rowOfField(gridOf(d), k.field));
            press(d, u"setConditionButton"_s);
        });
        klass.SetCond(0);
        EXPECT_EQ(opened, k.editor);
        EXPECT_EQ(messages.texts(), k.messages);
    }
    // Every editor was rejected, so no condition row was written.
    EXPECT_EQ(condRows(), QString());
}

TEST_F(CondTest, AYesNoFieldEditsItsOwnRowOrTheNextNumber) {
    addNode(4, 0, u"条件"_s, 7);
    addText(7, 5, u"NAME1"_s, u"山"_s, u"1"_s);
    // With no DM row, the editor takes the next SNO: 5 on NAME1 plus one gives 6. With a DM row at
    // 3, the editor uses that row.
    for (int stored : {0, 3}) {
        SCOPED_TRACE(stored);
        if (stored)
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, B_VAL) VALUES (7, ?, 'DM', 'B', 1)"_s,
                      {stored});
        int sno = 0;
        dialogs.onModal([&](QDialog* d) {
            openField(d, u"DM"_s, [&](QDialog* e) {
                // Queried while the editor is still open, so the DM row is already in SELECT_COND
                // before any OK.
                sno = static_cast<cond*>(d)->conn.scalar(u"SELECT SNO FROM SELECT_COND WHERE FIELD_ID = 'DM'"_s).toInt();
                e->reject();
            });
        });
        klass.SetCond(4);
        EXPECT_EQ(sno, stored ? stored : 6);
    }
}

TEST_F(CondTest, WithoutACurrentRowNothingOpens) {
    dialogs.onModal([&](QDialog* d) {
        // With no current row, the button opens nothing.
        gridOf(d)->selectRow(-1);
        press(d, u"setConditionButton"_s);
    });
    klass.SetCond(0);

    QTemporaryDir other;
    // This book gives a grid with no rows, so there is nothing to open.
    klass.CONNECT_STRING = testing_books::makeBook(other, u"empty.lmdb"_s, {});
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(gridOf(d)->rows(), 0);
        press(d, u"setConditionButton"_s);
    });
    klass.SetCond(0);
    // Only the two set windows were shown; neither press opened an editor.
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
