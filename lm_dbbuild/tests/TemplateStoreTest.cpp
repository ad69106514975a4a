/*
 * Tests the template store functions on TEMP_FIELD, each test starting from a fresh test base in
 * its own temporary directory. As the expectations show, the base has folders 1, 2 and 5 at the
 * root, folder 3 inside 5, and items 10 to 16, with 10 and 12 built in. Each test calls store
 * functions, then reads the table back through under() for one folder's children in display order,
 * or keys() for every row number, so a folder or the whole table compares as one string.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lm_dbbuild/TemplateStore.h"
#include "lm_dbbuild/tests/TemplateBase.h"

using namespace Qt::StringLiterals;
namespace ts = templatestore;

namespace {

class TemplateStoreTest : public ::testing::Test {
  protected:
    // Opens the connection string that templatebase::make returns for a base built inside dir, so
    // no test sees another's changes.
    void SetUp() override { c.open(templatebase::make(dir)); }

    // "key:sortby" for each row under parent, by SORTBY then FIELD_NO ("-" for no SORTBY).
    QString under(int parent) {
        QStringList out;
        // Unnumbered rows sort ahead of numbered ones here, which is why folders show first, as in
        // 3:- 20:1; FIELD_NO breaks ties.
        for (db::Recordset rs = c.query(u"SELECT FIELD_NO,SORTBY FROM TEMP_FIELD WHERE P_FIELD_NO=? "
                                        "ORDER BY SORTBY,FIELD_NO"_s,
                                        {parent});
             !rs.eof(); rs.moveNext()) {
            const QString s = rs.text(u"SORTBY"_s);
            out << rs.text(u"FIELD_NO"_s) + u':' + (s.isEmpty() ? u"-"_s : s);
        }
        return out.join(u' ');
    }
    QString keys() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT FIELD_NO FROM TEMP_FIELD ORDER BY FIELD_NO"_s); !rs.eof();
             rs.moveNext())
            out << rs.text(u"FIELD_NO"_s);
        return out.join(u' ');
    }

    // Declared before c, so it is destroyed only after the connection has closed.
    QTemporaryDir dir;
    db::Connection c;
};

TEST_F(TemplateStoreTest, AddsFoldersAndItemsAtTheEndOfTheirFolder) {
    const int folder = ts::addFolder(c, 0, u"新規"_s);
    // The base's highest key is 16, so the folder gets 17, and the items below continue from the
    // same count at 18, 19 and 20.
    EXPECT_EQ(folder, 17);
    db::Recordset f = c.query(u"SELECT * FROM TEMP_FIELD WHERE FIELD_NO=?"_s, {folder});
    EXPECT_EQ(f.text(u"KIND"_s), u"F"_s);
    EXPECT_EQ(f.text(u"P_FIELD_NO"_s), u"0"_s);
    EXPECT_TRUE(f.value(u"SORTBY"_s).isNull());

    // An empty folder, one with items (folders' and items' numbers alike), one holding only a subfolder.
    EXPECT_EQ(ts::addItem(c, folder, {u"A1"_s, u"あ"_s, u"T"_s, u"10"_s, u"1"_s}), 18);
    // Folder 2 already holds 12:1 and 13:2, so the new item gets sort number 3; folder 5 holds
    // only the unnumbered folder 3, so its new item gets 1.
    EXPECT_EQ(ts::addItem(c, 2, {u"A2"_s, u"い"_s, u"D"_s, QString(), QString()}), 19);
    EXPECT_EQ(ts::addItem(c, 5, {u"A3"_s, u"う"_s, u"M"_s, QString(), u"0"_s}), 20);
    EXPECT_EQ(under(folder), u"18:1"_s);
    EXPECT_EQ(under(2), u"12:1 13:2 19:3"_s);
    EXPECT_EQ(under(5), u"3:- 20:1"_s);

    db::Recordset i = c.query(u"SELECT * FROM TEMP_FIELD WHERE FIELD_NO=19"_s);
    EXPECT_EQ(i.text(u"FIELD_ID"_s) + i.text(u"FIELD_NAME"_s) + i.text(u"ATTR"_s), u"A2いD"_s);
    // Empty size and input-method strings are stored as NULL, and the flag column is left NULL
    // too.
    EXPECT_TRUE(i.value(u"FIELD_SIZE"_s).isNull());
    EXPECT_TRUE(i.value(u"IME"_s).isNull());
    EXPECT_TRUE(i.value(u"DIS_ALT_FLG"_s).isNull());
}

TEST_F(TemplateStoreTest, ANewItemGoesIntoTheChosenFolderOrBesideTheChosenItem) {
    // The root and a folder are their own parents for a new item; an item gives its folder, so 13
    // gives 2 and 14 gives 3.
    EXPECT_EQ(ts::parentFor(c, 0), 0);
    EXPECT_EQ(ts::parentFor(c, 2), 2);
    EXPECT_EQ(ts::parentFor(c, 13), 2);
    EXPECT_EQ(ts::parentFor(c, 14), 3);
}

TEST_F(TemplateStoreTest, UpdatesAndRenamesWithAnyText) {
    ts::updateItem(c, 13, {u"BDAY"_s, u"誕'生日"_s, u"T"_s, u"8"_s, u"0"_s});
    // The apostrophe and the statement-like text must come back exactly as given, and keys() below
    // shows every row still in place.
    ts::rename(c, 2, u"O'Neil; DROP TABLE TEMP_FIELD"_s);
    ts::rename(c, 0, u"root"_s);  // no row
    // SORTBY stays 2, so updating an item keeps its place in its folder.
    db::Recordset i = c.query(u"SELECT * FROM TEMP_FIELD WHERE FIELD_NO=13"_s);
    EXPECT_EQ(i.text(u"FIELD_ID"_s) + u'|' + i.text(u"FIELD_NAME"_s) + u'|' + i.text(u"ATTR"_s) + u'|' +
                  i.text(u"FIELD_SIZE"_s) + u'|' + i.text(u"IME"_s) + u'|' + i.text(u"SORTBY"_s),
              u"BDAY|誕'生日|T|8|0|2"_s);
    EXPECT_EQ(c.scalar(u"SELECT FIELD_NAME FROM TEMP_FIELD WHERE FIELD_NO=2"_s).toString(),
              u"O'Neil; DROP TABLE TEMP_FIELD"_s);
    EXPECT_EQ(keys(), u"1 2 3 5 10 11 12 13 14 15 16"_s);
}

TEST_F(TemplateStoreTest, BuiltInItemsAreFoundAtAnyDepth) {
    EXPECT_TRUE(ts::isBuiltIn(c, 10));
    EXPECT_FALSE(ts::isBuiltIn(c, 11));
    // Folder 1 holds built-in item 10 directly; folder 5 holds none until item 12 is moved into
    // its subfolder 3.
    EXPECT_TRUE(ts::holdsBuiltIn(c, 1));
    EXPECT_FALSE(ts::holdsBuiltIn(c, 5));
    ASSERT_TRUE(ts::moveInto(c, 12, 3));  // a built-in item two levels below folder 5
    EXPECT_TRUE(ts::holdsBuiltIn(c, 5));
}

TEST_F(TemplateStoreTest, DeletesAFolderWithEverythingBelowIt) {
    // The new item, number 17, lands two levels below folder 5, so deleting 5 must also remove 3,
    // 14 and 17.
    ts::addItem(c, 3, {u"DEEP"_s, u"深"_s, u"T"_s, QString(), u"1"_s});
    ts::deleteTree(c, 5);
    EXPECT_EQ(keys(), u"1 2 10 11 12 13 15 16"_s);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM TEMP_FIELD WHERE P_FIELD_NO IN (3,5)"_s).toInt(), 0);
    ts::deleteTree(c, 13);
    EXPECT_EQ(keys(), u"1 2 10 11 12 15 16"_s);
}

TEST_F(TemplateStoreTest, MovesRenumberTheRowsOfTheTargetFolder) {
    struct Case {
        const char* what;
        int dragged;
        int target;
        bool ontoItem;
        int folder;  // where the row is to land
        const char16_t* rows;
    };
    // Dropping onto an item takes that item's number and shifts it and the rows after it by one:
    // 13 before 11 in folder 1 (11:1 10:2) gives 13:1 11:2 10:3, while 11 before 10 gives 11:2
    // 10:3 and leaves 1 unused. Dropping into a folder appends after its highest number.
    const Case cases[] = {
        {"before an item of another folder", 13, 11, true, 1, u"13:1 11:2 10:3"},
        {"before the item above, same folder", 10, 11, true, 1, u"10:1 11:2"},
        {"before the item below leaves the order", 11, 10, true, 1, u"11:2 10:3"},
        {"at the end of a folder", 15, 1, false, 1, u"11:1 10:2 15:3"},
        {"into its own folder goes to the end", 11, 1, false, 1, u"10:2 11:3"},
        {"into a folder with only unnumbered subfolders", 14, 5, false, 5, u"3:- 14:1"},
        {"into an empty folder", 15, 3, false, 3, u"14:1 15:2"},
        {"a folder before an item", 3, 13, true, 2, u"12:1 3:2 13:3"},
        {"onto the root", 14, 0, false, 0, u"1:- 2:- 5:- 15:1 14:2"},
    };
    // One directory per case, kept until the test ends, so each case opens an untouched base.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dirs.push_back(std::make_unique<QTemporaryDir>());
        c.close();
        c.open(templatebase::make(*dirs.back()));
        EXPECT_TRUE(k.ontoItem ? ts::moveBefore(c, k.dragged, k.target)
                               : ts::moveInto(c, k.dragged, k.target));
        EXPECT_EQ(under(k.folder), QString::fromUtf16(k.rows));
        EXPECT_EQ(c.scalar(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=?"_s, {k.dragged}).toInt(),
                  k.folder);
    }
}

TEST_F(TemplateStoreTest, ARowNeverMovesIntoItself) {
    // Folder 3 lies inside 5 and item 14 inside 3, so each move would put 5 under itself; all
    // three return false and nothing changes.
    EXPECT_FALSE(ts::moveInto(c, 5, 3));
    EXPECT_FALSE(ts::moveInto(c, 5, 5));
    EXPECT_FALSE(ts::moveBefore(c, 5, 14));
    EXPECT_EQ(under(0), u"1:- 2:- 5:- 15:1"_s);
    EXPECT_EQ(under(5), u"3:-"_s);
    // An item without a sort number gives no place.
    c.execute(u"UPDATE TEMP_FIELD SET SORTBY=NULL WHERE FIELD_NO=13"_s);
    // With 13's SORTBY cleared there is no number to take, so the move is refused and folder 2 is
    // left as it was.
    EXPECT_FALSE(ts::moveBefore(c, 15, 13));
    EXPECT_EQ(under(2), u"13:- 12:1"_s);
}

// An id or a name used by any row in any folder counts as a duplicate, and ids compare by case, so
// birth is free. Passing the row's own id leaves that row out: BIRTH with its own name 誕生日 passes,
// but with 姓, used elsewhere, it does not.
TEST_F(TemplateStoreTest, FindsDuplicateIdsAndNamesAcrossFolders) {
    struct Case {
        const char16_t* id;
        const char16_t* name;
        const char16_t* own;  // nullptr: adding
        bool duplicate;
    } const cases[] = {
        {u"BIRTH", u"新", nullptr, true},       {u"NEW", u"誕生日", nullptr, true},
        {u"birth", u"新", nullptr, false},      {u"COMPANY", u"会社名", nullptr, true},
        {u"BIRTH", u"誕生日", u"BIRTH", false}, {u"BIRTH", u"姓", u"BIRTH", true},
        {u"NEW", u"新", nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QString::fromUtf16(k.id).toStdString());
        EXPECT_EQ(ts::isDuplicate(c, QString::fromUtf16(k.id), QString::fromUtf16(k.name),
                                  k.own ? QString::fromUtf16(k.own) : QString()),
                  k.duplicate);
    }
}

TEST(TemplateIds, RefusesReservedAndUnbuildableIds) {
    const QString refused = u"この項目ＩＤは使用できません"_s;
    // memo is refused in lower case too, as is a leading digit, yet MEMO1 and DATE2 pass; an
    // accepted id gives an empty string.
    for (const char16_t* id : {u"memo", u"YesNo", u"LONG", u"1ABC", u"STATUS", u"SELECT"})
        EXPECT_EQ(ts::idRefusal(QString::fromUtf16(id)), refused) << QString::fromUtf16(id).toStdString();
    for (const char16_t* id : {u"MEMO1", u"DATE2", u"Name", u"A1"})
        EXPECT_EQ(ts::idRefusal(QString::fromUtf16(id)), QString()) << QString::fromUtf16(id).toStdString();
}

}  // namespace
