#include "lm_condedit/tests/CondFixture.h"
#include "windowparts/CondGridColumns.h"

#include <QCoreApplication>

namespace {

// Condition set 7 (node 4) with rows of its own; each test edits the texts of 姓 (NAME1).
class TextCondTest : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        addNode(4, 0, u"条件"_s, 7);
    }
    // Opens the editor of 姓 in set 7, runs the script in it, then closes the set window without OK.
    void editName1(std::function<void(QDialog* editor, cond* set)> script) {
        dialogs.onModal([&](QDialog* d) {
            openField(d, u"NAME1"_s, [&](QDialog* e) { script(e, static_cast<cond*>(d)); });
            setGrid = shown(gridOf(d));
        });
        klass.SetCond(4);
    }
    // What the editor's own transaction sees of the set.
    static int rowsSeenBy(cond* set) {
        return set->conn.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE SELECT_NO = 7"_s).toInt();
    }
    QStringList setGrid;  // the set window's grid after the editor closed
};

TEST_F(TextCondTest, OkWithNothingEnteredIsAnInputError) {
    addText(7, 1, u"AGE"_s, u"x"_s, u"1"_s);
    editName1([&](QDialog* e, cond* set) {
        EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"2  "_s});
        press(e, u"okButton"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"入力に誤りがあります。"_s});
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(gridOf(e)->rows(), 0);
        EXPECT_EQ(set->conn.transactionLevel(), 1);
        // A click in the empty grid offers an entry row again.
        QTest::mouseClick(gridOf(e)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"2  "_s});
        press(e, u"cancelButton"_s);
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(set->conn.transactionLevel(), 0);
    });
    EXPECT_EQ(condRows(), u"7/1:AGE S x 1"_s);
}

// OK pressed while a value is still in the cell's editor (a shortcut or a script takes no focus from it)
// stores that value.
TEST_F(TextCondTest, OkStoresTheValueStillBeingTyped) {
    editName1([&](QDialog* e, cond*) {
        grid::FlexGrid* g = gridOf(e);
        g->setTextMatrix(0, condgrid::kMethod, u"2"_s);
        g->setFocus();
        g->setCurrentCell(0, condgrid::kValue);
        g->edit(g->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(g->editWindow());
        ASSERT_NE(editor, nullptr);
        editor->insert(u"山"_s);
        press(e, u"okButton"_s);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
    EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 2"_s);
}

TEST_F(TextCondTest, DeletingEveryStoredRowCommitsWithoutAMessage) {
    addText(7, 1, u"NAME1"_s, u"山"_s, u"1"_s);
    addText(7, 2, u"NAME1"_s, u"田"_s, u"2"_s);
    editName1([&](QDialog* e, cond* set) {
        EXPECT_EQ(editorRows(gridOf(e)), (QStringList{u"1 山 1"_s, u"2 田 2"_s, u"3  "_s}));
        for (int i = 0; i < 2; ++i) {
            gridOf(e)->selectRow(0);
            press(e, u"deleteButton"_s);
        }
        EXPECT_EQ(editorRows(gridOf(e)), QStringList{u"3  "_s});
        EXPECT_EQ(rowsSeenBy(set), 0);
        EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1 | 7/2:NAME1 S 田 2"_s);  // not committed yet
        press(e, u"okButton"_s);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(condRows(), QString());
    EXPECT_EQ(setGrid.first(), u"姓:"_s);
}

TEST_F(TextCondTest, CancelUndoesDeletes) {
    addText(7, 1, u"NAME1"_s, u"山"_s, u"1"_s);
    editName1([&](QDialog* e, cond* set) {
        gridOf(e)->selectRow(0);
        press(e, u"deleteButton"_s);
        EXPECT_EQ(rowsSeenBy(set), 0);
        e->reject();  // the frame's close button
        EXPECT_EQ(rowsSeenBy(set), 1);
    });
    EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(TextCondTest, TheCellsTakeTextsUpToAHundredCharactersAndMethodsFromTheList) {
    editName1([&](QDialog* e, cond*) {
        grid::FlexGrid* g = gridOf(e);
        auto type = [&](const QString& text) {
            doubleClick(e, 0);
            auto* edit = qobject_cast<QLineEdit*>(g->editWindow());
            ASSERT_NE(edit, nullptr);
            edit->setText(text);
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        type(QString(101, u'字'));
        EXPECT_EQ(messages.texts(), QStringList{u"条件名が文字列長すぎます"_s});
        EXPECT_EQ(g->textMatrix(0, 5), QString());
        type(QString(100, u'字'));
        EXPECT_EQ(g->textMatrix(0, 5), QString(100, u'字'));
        // A NUL (pasted) cannot stand in the selection's SQL text.
        messages.clear();
        type(u"山\0田"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"比較値に NUL 文字は使えません"_s});
        EXPECT_EQ(g->textMatrix(0, 5), QString(100, u'字'));

        doubleClick(e, 0, 6);
        auto* box = qobject_cast<QComboBox*>(g->editWindow());
        ASSERT_NE(box, nullptr);
        QStringList labels;
        for (int i = 0; i < box->count(); ++i) labels << box->itemText(i);
        EXPECT_EQ(labels, (QStringList{u"部分一致"_s, u"先頭一致"_s, u"完全一致"_s}));
        box->setCurrentIndex(1);
        Q_EMIT box->activated(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(g->textMatrix(0, 6), u"2"_s);
        EXPECT_EQ(g->model()->index(0, 6).data().toString(), u"先頭一致"_s);
        press(e, u"okButton"_s);
    });
    EXPECT_EQ(condRows(), u"7/1:NAME1 S "_s + QString(100, u'字') + u" 2"_s);
}

TEST_F(TextCondTest, OkStoresCompleteRowsUnderTheirNumbers) {
    addText(7, 2, u"NAME1"_s, u"a"_s, u"1"_s);
    addText(7, 4, u"NAME1"_s, u"b"_s, u"2"_s);
    addText(7, 6, u"NAME2"_s, u"z"_s, u"3"_s);
    editName1([&](QDialog* e, cond*) {
        EXPECT_EQ(editorRows(gridOf(e)), (QStringList{u"2 a 1"_s, u"4 b 2"_s, u"7  "_s}));
        fill(e, 2, u"c"_s, u"3"_s);
        click(e, 2);
        EXPECT_EQ(editorRows(gridOf(e)), (QStringList{u"2 a 1"_s, u"4 b 2"_s, u"7 c 3"_s, u"8  "_s}));
        gridOf(e)->setTextMatrix(1, 6, QString());  // b loses its method: incomplete between two complete rows
        press(e, u"okButton"_s);
    });
    EXPECT_EQ(messages.texts(), QStringList{u"設定完了！"_s});
    EXPECT_EQ(condRows(), u"7/2:NAME1 S a 1 | 7/6:NAME2 S z 3 | 7/7:NAME1 S c 3"_s);
    EXPECT_EQ(setGrid.mid(0, 3), (QStringList{u"姓:a(部分一致)"_s, u"姓:c(完全一致)"_s, u"名:z(完全一致)"_s}));
}

TEST_F(TextCondTest, ClicksKeepOneEntryRowAtTheEnd) {
    addText(7, 1, u"NAME1"_s, u"a"_s, u"1"_s);
    addText(7, 3, u"NAME1"_s, u"b"_s, u"1"_s);
    addText(7, 5, u"NAME2"_s, u"z"_s, u"1"_s);
    editName1([&](QDialog* e, cond*) {
        grid::FlexGrid* g = gridOf(e);
        click(e, 2);  // the entry row itself: nothing to do
        EXPECT_EQ(editorRows(g), (QStringList{u"1 a 1"_s, u"3 b 1"_s, u"6  "_s}));
        g->selectRow(2);
        press(e, u"deleteButton"_s);
        click(e, 1);  // a complete last row: the set's highest number beats the row's own
        EXPECT_EQ(editorRows(g), (QStringList{u"1 a 1"_s, u"3 b 1"_s, u"6  "_s}));
        fill(e, 2, u"new"_s, u"2"_s);
        g->setTextMatrix(2, 2, u"9"_s);  // and a last row above the set's highest number beats the set
        click(e, 2);
        EXPECT_EQ(editorRows(g), (QStringList{u"1 a 1"_s, u"3 b 1"_s, u"9 new 2"_s, u"10  "_s}));
        click(e, 3);
        EXPECT_EQ(g->rows(), 4);
        g->setTextMatrix(0, 5, QString());  // a stored row made incomplete, then clicked: off the grid only
        click(e, 0);
        EXPECT_EQ(editorRows(g), (QStringList{u"3 b 1"_s, u"9 new 2"_s, u"10  "_s}));
        press(e, u"okButton"_s);
    });
    EXPECT_EQ(condRows(), u"7/1:NAME1 S a 1 | 7/3:NAME1 S b 1 | 7/5:NAME2 S z 1 | 7/9:NAME1 S new 2"_s);
}

TEST_F(TextCondTest, ARefusedOkLosesNothingAndStaysOpen) {
    c.execute(u"CREATE TRIGGER refuse BEFORE INSERT ON SELECT_COND WHEN NEW.S_VAL = 'bad' "
              u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const struct {
        const char* name;
        QString value;
        QString message;  // how the message starts
    } cases[] = {
        {"a statement fails", u"bad"_s, u"異常な状態が発生しました"_s},
        {"a text too long", QString(101, u'字'), u"条件名が文字列長すぎます"_s},
        {"a NUL in the text", u"山\0田"_s, u"比較値に NUL 文字は使えません"_s},
    };
    addText(7, 1, u"NAME1"_s, u"a"_s, u"1"_s);
    addText(7, 2, u"NAME1"_s, u"b"_s, u"1"_s);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        messages.clear();
        editName1([&](QDialog* e, cond* set) {
            gridOf(e)->selectRow(0);
            press(e, u"deleteButton"_s);  // a delete of this editor, to be kept through the refusal
            fill(e, 0, k.value, u"1"_s);  // b changed into what OK refuses
            fill(e, 1, u"c"_s, u"1"_s);
            press(e, u"okButton"_s);
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().startsWith(k.message)) << messages.texts().first().toStdString();
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(editorRows(gridOf(e)), (QStringList{u"2 "_s + k.value + u" 1"_s, u"3 c 1"_s}));
            EXPECT_EQ(rowsSeenBy(set), 1);  // b is still stored; the delete of a holds
            EXPECT_EQ(set->conn.transactionLevel(), 1);
            fill(e, 0, u"good"_s, u"3"_s);
            press(e, u"okButton"_s);
            EXPECT_FALSE(e->isVisible());
        });
        EXPECT_EQ(condRows(), u"7/2:NAME1 S good 3 | 7/3:NAME1 S c 1"_s);
        c.execute(u"DELETE FROM SELECT_COND"_s);
        addText(7, 1, u"NAME1"_s, u"a"_s, u"1"_s);
        addText(7, 2, u"NAME1"_s, u"b"_s, u"1"_s);
    }
}

}  // namespace
