/*
 * Tests for the yes/no editor of DM in set 7. Set 7 already holds text row 1 on NAME1, so a new DM
 * row takes sno 2. The choice list gains 設定解除 only when a DM row was stored, and choosing it
 * removes the row. Opening the editor on a new DM row inserts a row with a null B_VAL inside the
 * editor's transaction. OK then stores the choice into that row, as the update trigger test shows,
 * while cancel drops it.
 */
#include "lm_condedit/tests/CondFixture.h"

namespace {

// Condition set 7 (node 4) with a text row 1 on 姓; the tests edit the yes/no condition of DM.
class YesNoCondTest : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        addNode(4, 0, u"条件"_s, 7);
        addText(7, 1, u"NAME1"_s, u"山"_s, u"1"_s);
    }
    // The script runs inside SetCond(4), while the set window is open modally.
    void editDm(std::function<void(QDialog* editor, cond* set)> script) {
        dialogs.onModal([&](QDialog* d) {
            openField(d, u"DM"_s, [&](QDialog* e) { script(e, static_cast<cond*>(d)); });
        });
        klass.SetCond(4);
    }
    static QComboBox* choices(QDialog* e) { return e->findChild<QComboBox*>(u"choiceCombo"_s); }
    static QStringList items(QDialog* e) {
        QStringList out;
        for (int i = 0; i < choices(e)->count(); ++i) out << choices(e)->itemText(i);
        return out;
    }
};

TEST_F(YesNoCondTest, TheChoiceIsStoredOrTheConditionRemoved) {
    const QStringList fresh{u"選択してください"_s, u"はい"_s, u"いいえ"_s};
    const QStringList stored{u"選択してください"_s, u"はい"_s, u"いいえ"_s, u"設定解除"_s};
    // An existing DM row is given sno 3, and it keeps that number when its choice is changed.
    const struct {
        const char* name;
        QVariant existing;  // DM's row 3, or none
        QStringList items;
        QString shown;
        QString choice;
        QString message;
        QString rows;
    } cases[] = {
        {"a new row set to yes", {}, fresh, u"選択してください"_s, u"はい"_s, u"設定完了！"_s,
         u"7/1:NAME1 S 山 1 | 7/2:DM B True"_s},
        {"a new row set to no", {}, fresh, u"選択してください"_s, u"いいえ"_s, u"設定完了！"_s,
         u"7/1:NAME1 S 山 1 | 7/2:DM B False"_s},
        {"yes kept yes", true, stored, u"はい"_s, u"はい"_s, u"設定完了！"_s, u"7/1:NAME1 S 山 1 | 7/3:DM B True"_s},
        {"no turned to yes", false, stored, u"いいえ"_s, u"はい"_s, u"設定完了！"_s, u"7/1:NAME1 S 山 1 | 7/3:DM B True"_s},
        {"no removed", false, stored, u"いいえ"_s, u"設定解除"_s, u"設定を解除した！"_s, u"7/1:NAME1 S 山 1"_s},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Only DM rows are reset, so the NAME1 row stays for every case.
        c.execute(u"DELETE FROM SELECT_COND WHERE FIELD_ID = 'DM'"_s);
        // An invalid QVariant means the case starts with no DM row.
        if (k.existing.isValid())
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, B_VAL) VALUES (7, 3, 'DM', 'B', ?)"_s,
                      {k.existing});
        messages.clear();
        editDm([&](QDialog* e, cond*) {
            EXPECT_EQ(items(e), k.items);
            EXPECT_EQ(choices(e)->currentText(), k.shown);
            choices(e)->setCurrentText(k.choice);
            press(e, u"okButton"_s);
            EXPECT_FALSE(e->isVisible());
        });
        EXPECT_EQ(messages.texts(), QStringList{k.message});
        EXPECT_EQ(condRows(), k.rows);
    }
}

TEST_F(YesNoCondTest, TheRowOfTheLoadLivesOnlyInsideTheTransaction) {
    editDm([&](QDialog* e, cond* set) {
        // The row inserted on load is seen only through the editor's connection, not through
        // condRows().
        EXPECT_EQ(set->conn.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE FIELD_ID = 'DM' AND SNO = 2 AND B_VAL IS NULL"_s)
                      .toInt(),
                  1);
        EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1"_s);  // not committed
        // The list still shows 選択してください, so OK asks for a choice and keeps the window open.
        press(e, u"okButton"_s);  // nothing chosen yet
        EXPECT_EQ(messages.texts(), QStringList{u"選択してください!"_s});
        EXPECT_TRUE(e->isVisible());
        choices(e)->setCurrentText(u"はい"_s);
        press(e, u"cancelButton"_s);
        EXPECT_EQ(set->conn.transactionLevel(), 0);
    });
    EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1"_s);
}

TEST_F(YesNoCondTest, AFailingStoreSaysSoAndStaysOpen) {
    // The trigger refuses an UPDATE to no, which shows that storing a choice updates the row made
    // on load.
    c.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON SELECT_COND WHEN NEW.B_VAL = 0 "
              u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    editDm([&](QDialog* e, cond* set) {
        choices(e)->setCurrentText(u"いいえ"_s);
        press(e, u"okButton"_s);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(u"異常な状態が発生しました"_s));
        EXPECT_TRUE(e->isVisible());
        // The refusal keeps the transaction open, so the retry with yes commits in it under sno 2.
        EXPECT_EQ(set->conn.transactionLevel(), 1);
        choices(e)->setCurrentText(u"はい"_s);
        press(e, u"okButton"_s);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(messages.texts().last(), u"設定完了！"_s);
    EXPECT_EQ(condRows(), u"7/1:NAME1 S 山 1 | 7/2:DM B True"_s);
}

}  // namespace
