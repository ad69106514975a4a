/*
 * Tests the value dialog that the definition editor opens with cond_val_set on a node of
 * definition 1. withValue opens the stored definition through the list, clicks the node, queues
 * the script for the dialog and presses the button; valueRow then reads one REPLACE_M row back as
 * pipe-joined columns so a test can compare the stored result as one string. The cases cover where
 * the new node goes, title limits, field values, file choice and refused input.
 */
#include "lm_substedit/set_value.h"
#include "lm_substedit/tests/SubstEditorFixture.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"

#include <QRadioButton>

namespace {

class ValueTest : public EditorTest {
  protected:
    // Opens the value dialog on node key of definition 1 and runs script on it.
    void withValue(const QString& key, const std::function<void(set_value&)>& script) {
        withStored(1, [&](replace_create& e) {
            click(e, key);
            bool shown = false;
            dialogs.onModal([&](QDialog* d) {
                auto* v = qobject_cast<set_value*>(d);
                ASSERT_NE(v, nullptr);
                shown = true;
                script(*v);
            });
            press(e, u"cond_val_set"_s);
            EXPECT_TRUE(shown);
        });
    }
    static void ok(set_value& v) { v.okButton->click(); }
    QString valueRow(int no) {
        db::Recordset rs = c.query(u"SELECT * FROM REPLACE_M WHERE REPLACE_M_NO = ?"_s, {no});
        // A missing row gives an empty string, which no expected row equals.
        if (rs.eof()) return {};
        QStringList cells;
        for (const QString& col : {u"P_REPLACE_M_NO"_s, u"USE_TYPE"_s, u"REPLACE_TITLE"_s, u"REPLACE_TYPE"_s,
                                   u"R_TEXT"_s, u"R_TEXT_FILENAME"_s, u"R_IMAGE_FILENAME"_s, u"R_MMEDIA_FILENAME"_s,
                                   u"R_FIELD_ID"_s})
            cells << rs.text(col);
        return cells.join(u'|');
    }
};

TEST_F(ValueTest, AValueOnTheRootIsTheDefinitionsTopNode) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 7);
    // The counter is raised to 30, but a value set on the root is stored as row 7, the
    // definition's own top node number, and the counter stays at 30.
    c.execute(u"UPDATE SEQNO SET REPLACE_M = 30"_s);
    withValue(u"0"_s, [&](set_value& v) {
        EXPECT_EQ(v.windowTitle(), u"置換値設定"_s);
        EXPECT_TRUE(v.kindOptions[0]->isChecked());
        v.titleEdit->setText(u"挨拶"_s);
        v.valueEdits[0]->setText(u"It's me"_s);
        ok(v);
        EXPECT_FALSE(v.isVisible());
    });
    // Parent 0, kind R, type S, the text with its apostrophe intact, and the four file and field
    // columns empty.
    EXPECT_EQ(valueRow(7), u"0|R|挨拶|S|It's me||||"_s);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 30);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ValueTest, EnterInABoxPressesOkNotAFileButton) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 7);
    withValue(u"0"_s, [&](set_value& v) {
        v.titleEdit->setText(u"挨拶"_s);
        v.valueEdits[0]->setText(u"やあ"_s);
        v.titleEdit->setFocus();
        // Return in the title box accepts the dialog; the empty file request list below shows no
        // file button took the key.
        QTest::keyClick(v.titleEdit, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(v.isVisible());
        EXPECT_EQ(v.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
    EXPECT_EQ(valueRow(7), u"0|R|挨拶|S|やあ||||"_s);
}

TEST_F(ValueTest, TheTitleBoxesTakeWhatTheirColumnsHold) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 7);
    // 60 plus 50 is 110 characters; the limit of 100 keeps all 60 of the first character and 40 x.
    const QString typed = QString(60, u'題') + QString(50, u'x');  // 110 characters
    withValue(u"0"_s, [&](set_value& v) {
        EXPECT_EQ(forms::lengthLimit(v.titleEdit), 100);
        formstesting::typeText(v.titleEdit, typed);
        EXPECT_EQ(v.titleEdit->text(), typed.left(100));
        v.valueEdits[0]->setText(u"v"_s);
        ok(v);
    });
    EXPECT_EQ(valueRow(7), u"0|R|"_s + typed.left(100) + u"|S|v||||"_s);
    // The editor's own title box has the same limit of 100, and exit stores what it holds.
    withStored(1, [&](replace_create& e) {
        EXPECT_EQ(forms::lengthLimit(e.titleEdit), 100);
        e.titleEdit->clear();
        formstesting::typeText(e.titleEdit, typed);
        EXPECT_EQ(e.titleEdit->text(), typed.left(100));
        press(e, u"exit"_s);
    });
    EXPECT_EQ(ReplaceStore(c).entry(1)->title, typed.left(100));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ValueTest, AValueUnderABranchCountsOnAndAFieldGivesItsNameAsTitle) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    // Field node 10 with a branch 11 and an otherwise node 12 under it.
    field(10, 0, 1, u"DM"_s);
    branch(11, 10, 1, 1);
    otherwise(12, 10, 1);
    withValue(u"12"_s, [&](set_value& v) {
        v.fieldCombo->setCurrentText(u"メール"_s);
        // Emitted by hand because setCurrentText does not emit activated.
        Q_EMIT v.fieldCombo->activated(v.fieldCombo->currentIndex());
        EXPECT_EQ(v.titleEdit->text(), u"メール"_s);
        EXPECT_FALSE(v.titleEdit->isEnabled());
        // Choosing a field disables the title box, fills it with the field's caption and checks
        // the fifth kind option.
        EXPECT_TRUE(v.kindOptions[4]->isChecked());
        ok(v);
    });
    // The new value is node 13 under 12, of type F, with the chosen field's id in the last column.
    EXPECT_EQ(valueRow(13), u"12|R|メール|F|||||MAIL1"_s);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 13);
}

TEST_F(ValueTest, AChangedValueBlanksTheOtherColumns) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    result(10, 0, 1, u"旧"_s);
    dialogs.chooseFile(u"/tmp/a.png"_s);
    withValue(u"10"_s, [&](set_value& v) {
        EXPECT_EQ(v.titleEdit->text(), u"旧"_s);
        EXPECT_EQ(v.valueEdits[0]->text(), u"旧"_s);
        // The second file button picks the queued file, switches to the third kind and blanks the
        // first value box.
        v.fileButtons[1]->click();
        EXPECT_TRUE(v.kindOptions[2]->isChecked());
        EXPECT_EQ(v.valueEdits[2]->text(), u"/tmp/a.png"_s);
        EXPECT_TRUE(v.valueEdits[0]->text().isEmpty());
        v.titleEdit->setText(u"新"_s);
        ok(v);
    });
    EXPECT_EQ(dialogs.fileRequests().at(0).filter,
              u"Image Files(*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|All Files(*.*)|*.*"_s);
    EXPECT_EQ(valueRow(10), u"0|R|新|I| | |/tmp/a.png| | "_s);
}

TEST_F(ValueTest, MissingEntriesAreRefusedAndCancelStoresNothing) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    withValue(u"0"_s, [&](set_value& v) {
        // Three refused presses in order: no title, no value, then the field kind with no field
        // chosen.
        ok(v);
        v.titleEdit->setText(u"T"_s);
        ok(v);
        v.kindOptions[4]->setChecked(true);
        ok(v);
        EXPECT_TRUE(v.isVisible());
        v.cancelButton->click();
    });
    EXPECT_EQ(messages.texts(), (QStringList{u"タイトルを入力してください。"_s, u"置換値が必須です。"_s,
                                             u"フィールドを選択してください。"_s}));
    // Cancel after the refusals stores no REPLACE_M row.
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 0);
}

}  // namespace
