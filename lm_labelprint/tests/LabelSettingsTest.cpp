/*
 * Tests for labelsettings against a fresh address book database. readFields lists FIELD rows in
 * table order. loadSlots makes sure LABELSETTING holds thirteen slot rows, reports first use only
 * when none existed, and maps stored names to current field names without regard to case.
 * saveSlots stores texts as typed, and if one slot fails, every row is kept as it was.
 */
#include "addressbook/testing/BookFixture.h"
#include "lm_labelprint/LabelSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LabelSettingsTest : public ::testing::Test {
protected:
    // Each test opens its own book in its own temporary directory.
    void SetUp() override { c.open(testing_books::makeBook(dir, u"cards.lmdb"_s)); }
    // SETID -> FIELD_ID as stored ("<null>" for Null).
    QMap<QString, QString> rows() {
        QMap<QString, QString> out;
        for (db::Recordset rs = c.query(u"SELECT SETID, FIELD_ID FROM LABELSETTING"_s); !rs.eof(); rs.moveNext())
            out.insert(rs.text(u"SETID"_s), rs.value(u"FIELD_ID"_s).isNull() ? u"<null>"_s : rs.text(u"FIELD_ID"_s));
        return out;
    }
    static QStringList slotTexts(std::initializer_list<std::pair<int, QString>> chosen) {
        // Every slot not chosen is left as a null string.
        QStringList texts(labelsettings::kSlotCount);
        for (const auto& [slot, text] : chosen) texts[slot] = text;
        return texts;
    }
    // dir is declared before c, so the connection is destroyed before the directory is removed.
    QTemporaryDir dir;
    db::Connection c;
};

TEST_F(LabelSettingsTest, FieldsComeInTheTablesOrder) {
    const auto fields = labelsettings::readFields(c);
    QStringList seen;
    for (const auto& f : fields) seen << f.id + u'=' + f.name;
    EXPECT_EQ(seen, (QStringList{u"NAME1=姓"_s, u"NAME2=名"_s, u"MAIL1=メール"_s, u"BIRTH=誕生日"_s, u"AGE=年齢"_s,
                                 u"DM=DM"_s, u"NOTE=備考"_s}));
}

TEST_F(LabelSettingsTest, FirstUseCreatesThirteenEmptySlotsOnce) {
    const auto fields = labelsettings::readFields(c);
    const auto first = labelsettings::loadSlots(c, fields);
    EXPECT_TRUE(first.firstUse);
    EXPECT_EQ(first.texts, QStringList(13));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 13);
    for (int s = 0; s < 13; ++s) EXPECT_EQ(stored.value(QString::number(s)), u"<null>"_s) << s;

    // The second call finds the rows, so it creates none and does not report first use.
    const auto second = labelsettings::loadSlots(c, fields);
    EXPECT_FALSE(second.firstUse);
    EXPECT_EQ(rows().size(), 13);
}

TEST_F(LabelSettingsTest, AMissingRowIsAddedWithoutCountingAsFirstUse) {
    // With one row present, the other twelve are added and the stored '姓' reads back in slot 3.
    c.execute(u"INSERT INTO LABELSETTING (SETID, FIELD_ID) VALUES ('3', '姓')"_s);
    const auto slots = labelsettings::loadSlots(c, labelsettings::readFields(c));
    EXPECT_FALSE(slots.firstUse);
    EXPECT_EQ(slots.texts[3], u"姓"_s);
    EXPECT_EQ(rows().size(), 13);
}

TEST_F(LabelSettingsTest, StoredNamesReadBackAndStaleOnesReadAsNothing) {
    labelsettings::loadSlots(c, labelsettings::readFields(c));
    labelsettings::saveSlots(c, slotTexts({{0, u"メール"_s}, {1, u"dm"_s}, {5, u"旧名"_s}, {10, u"姓"_s},
                                           {11, u"名"_s}, {12, u"殿"_s}}));
    c.execute(u"UPDATE FIELD SET FIELD_NAME = '名前' WHERE FIELD_ID = 'NAME2'"_s);

    const auto slots = labelsettings::loadSlots(c, labelsettings::readFields(c));
    // 'dm' reads back as 'DM'. '旧名' and '名' (after NAME2 is renamed) read as nothing. Slot 12
    // keeps '殿'.
    EXPECT_EQ(slots.texts, slotTexts({{0, u"メール"_s}, {1, u"DM"_s}, {10, u"姓"_s}, {12, u"殿"_s}}))
        << "renamed NAME2 and the name of no field read as nothing; case is ignored";

    labelsettings::saveSlots(c, slotTexts({{12, u"御中"_s}}));
    // Slot 12 reads '御中' back as nothing.
    EXPECT_EQ(labelsettings::loadSlots(c, labelsettings::readFields(c)).texts[12], QString()) << "no honorific";
}

TEST_F(LabelSettingsTest, NamesWithQuotesAreStoredAsTyped) {
    // The bound parameters carry the quotes into FIELD_NAME unchanged.
    c.execute(u"UPDATE FIELD SET FIELD_NAME = ? WHERE FIELD_ID = 'NAME1'"_s, {u"O'Neil's \"姓\""_s});
    c.execute(u"UPDATE FIELD SET FIELD_NAME = ? WHERE FIELD_ID = 'NAME2'"_s, {u"x' where SETID='0"_s});
    labelsettings::loadSlots(c, labelsettings::readFields(c));
    const QStringList texts = slotTexts({{10, u"O'Neil's \"姓\""_s}, {11, u"x' where SETID='0"_s}, {12, u" "_s}});
    labelsettings::saveSlots(c, texts);

    const auto stored = rows();
    EXPECT_EQ(stored.value(u"10"_s), u"O'Neil's \"姓\""_s);
    EXPECT_EQ(stored.value(u"11"_s), u"x' where SETID='0"_s);
    // An unset slot is stored as empty text, not Null, and a lone space is kept.
    EXPECT_EQ(stored.value(u"0"_s), QString());
    EXPECT_EQ(stored.value(u"12"_s), u" "_s);
    EXPECT_EQ(labelsettings::loadSlots(c, labelsettings::readFields(c)).texts, texts);
}

TEST_F(LabelSettingsTest, ASlotThatCannotBeStoredLeavesEveryRowAsItWas) {
    labelsettings::loadSlots(c, labelsettings::readFields(c));
    labelsettings::saveSlots(c, slotTexts({{0, u"姓"_s}}));
    const auto before = rows();
    // FIELD_NAME may be longer than the column that keeps it.
    EXPECT_THROW(labelsettings::saveSlots(c, slotTexts({{0, u"名"_s}, {5, QString(40, u'長')}})), db::Error);
    EXPECT_EQ(rows(), before);
}

}  // namespace
