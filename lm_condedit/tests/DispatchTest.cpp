#include "CondFixture.h"

namespace {

TEST_F(CondTest, TheEntryRowTakesTheNextNumberOfTheSet) {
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
    int set = 10;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++set;
        addNode(set, 0, u"set"_s, set);
        for (int sno : k.otherFields) addText(set, sno, u"NAME2"_s, u"w"_s, u"2"_s);
        for (int sno : k.ownRows) addText(set, sno, u"NAME1"_s, u"v"_s, u"1"_s);
        QStringList rows;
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

TEST_F(CondTest, OnlyTextFieldsOpenAnEditorForNow) {
    c.execute(u"UPDATE FIELD SET ATTR = 'X' WHERE FIELD_ID = 'NAME2'"_s);
    const struct {
        QString field;
        QStringList messages;
    } cases[] = {
        {u"BIRTH"_s, {}},
        {u"AGE"_s, {}},
        {u"DM"_s, {}},
        {u"NAME2"_s, {u"設定のField_IDの属性を知らない。"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field.toStdString());
        messages.clear();
        const int before = dialogs.modalsShown();
        dialogs.onModal([&](QDialog* d) {
            gridOf(d)->selectRow(rowOfField(gridOf(d), k.field));
            press(d, u"Command1"_s);
        });
        klass.SetCond(0);
        EXPECT_EQ(dialogs.modalsShown(), before + 1);  // the condition set window alone
        EXPECT_EQ(messages.texts(), k.messages);
    }
}

TEST_F(CondTest, WithoutACurrentRowNothingOpens) {
    dialogs.onModal([&](QDialog* d) {
        gridOf(d)->selectRow(-1);
        press(d, u"Command1"_s);
    });
    klass.SetCond(0);

    QTemporaryDir other;
    klass.CONNECT_STRING = testing_books::makeBook(other, u"empty.lmdb"_s, {});
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(gridOf(d)->rows(), 0);
        press(d, u"Command1"_s);
    });
    klass.SetCond(0);
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
