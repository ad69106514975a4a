/*
 * Checks that db::jet::translate turns one statement in the Jet dialect into a list of engine
 * statements. Date literals between # become quoted text, and "DELETE * FROM" loses its star. A
 * CREATE TABLE grows into the table plus triggers. Text inside quotes, brackets and comments
 * passes through unchanged. It also checks which input throws db::Error and what isCacheable says.
 */
#include "platform/db/Error.h"
#include "platform/db/JetSql.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(JetDialect, TranslatesStatements) {
    struct Case {
        QString jet;
        QString engine;
    };
    // Dates come out zero-padded in the form yyyy/MM/dd. A midnight time is dropped, and a time
    // without seconds gains ":00", so 9:05 becomes 09:05:00.
    const Case cases[] = {
        {u"SELECT * FROM A WHERE ( BIRTH >= #2000/01/01# )"_s, u"SELECT * FROM A WHERE ( BIRTH >= '2000/01/01' )"_s},
        {u"SELECT 1 WHERE D < #2000/1/2 9:05#"_s, u"SELECT 1 WHERE D < '2000/01/02 09:05:00'"_s},
        {u"SELECT 1 WHERE D = #2000-01-02 00:00:00#"_s, u"SELECT 1 WHERE D = '2000/01/02'"_s},
        {u"delete * from field where field_id='NAME1'"_s, u"DELETE FROM field where field_id='NAME1'"_s},
        {u"  DELETE  *  FROM FIELD"_s, u"DELETE FROM FIELD"_s},
        {u"SELECT * FROM A WHERE N LIKE '%#1%' AND [#x#] = \"#y#\""_s,
         u"SELECT * FROM A WHERE N LIKE '%#1%' AND [#x#] = \"#y#\""_s},
        {u"SELECT 'it''s #1#' FROM A"_s, u"SELECT 'it''s #1#' FROM A"_s},
        {u"UPDATE A SET M = TRUE WHERE N = FALSE"_s, u"UPDATE A SET M = TRUE WHERE N = FALSE"_s},
        // A quote or # in a comment is no literal and hides nothing after it.
        {u"SELECT 1 -- it's\nWHERE D = #2000/01/01#"_s, u"SELECT 1 -- it's\nWHERE D = '2000/01/01'"_s},
        {u"SELECT /* it's #x# */ #2000/01/01#"_s, u"SELECT /* it's #x# */ '2000/01/01'"_s},
        {u"SELECT #2000/01/01# -- #no date#"_s, u"SELECT '2000/01/01' -- #no date#"_s},
        {u"SELECT '--' || #2000/01/01# /* open"_s, u"SELECT '--' || '2000/01/01' /* open"_s},
    };
    // Every case here is a plain statement, so it must give exactly one engine statement.
    for (const Case& c : cases) {
        const QStringList out = db::jet::translate(c.jet);
        ASSERT_EQ(out.size(), 1) << c.jet.toStdString();
        EXPECT_EQ(out.front(), c.engine) << c.jet.toStdString();
    }
}

TEST(JetDialect, RefusesBadDateLiterals) {
    // These are 29 February of a non-leap year, a date with the year last, a literal with no
    // closing #, and hour 25.
    const QString refused[] = {u"SELECT #2001/02/29#"_s, u"SELECT #01/02/2000#"_s, u"SELECT #2000/01/01"_s,
                               u"SELECT #2000/01/01 25:00#"_s};
    for (const QString& s : refused) EXPECT_THROW(db::jet::translate(s), db::Error) << s.toStdString();
}

TEST(JetDialect, DefinitionsBecomeTablesWithTheirRefusals) {
    const QStringList out = db::jet::translate(
        u"CREATE TABLE ADDRESS_INFO (ADDRESS_NO LONG NOT NULL,MARK YESNO NOT NULL,STATUS TEXT(1),PRIMARY KEY(ADDRESS_NO))"_s);
    ASSERT_EQ(out.size(), 3);  // the table and the two triggers that turn Jet's -1 into 1
    // LONG becomes LONG INTEGER and names are double-quoted.
    EXPECT_TRUE(out[0].startsWith(u"CREATE TABLE \"ADDRESS_INFO\" (\"ADDRESS_NO\" LONG INTEGER NOT NULL"_s));
    // Text columns get COLLATE NOCASE, which gives the case-blind comparisons that ConnectionTest
    // checks.
    EXPECT_TRUE(out[0].contains(u"\"STATUS\" TEXT(1) COLLATE NOCASE"_s));
    EXPECT_TRUE(out[0].contains(u"PRIMARY KEY(ADDRESS_NO)"_s));
    EXPECT_TRUE(out[1].startsWith(u"CREATE TRIGGER"_s));
    // An ALTER TABLE is not cacheable; a plain SELECT is.
    EXPECT_FALSE(db::jet::isCacheable(u"ALTER TABLE ADDRESS ADD COLUMN  X TEXT(4)"_s));
    EXPECT_TRUE(db::jet::isCacheable(u"SELECT * FROM ADDRESS"_s));
}

TEST(JetDialect, RefusesReservedAndUnknownDefinitions) {
    // Refused: the reserved words DATE, select and VALUE as column names, an unknown type, text
    // sizes outside 1 to 255, and a DEFAULT clause.
    const QString refused[] = {u"ALTER TABLE ADDRESS ADD COLUMN  DATE TEXT(10)"_s,
                               u"ALTER TABLE ADDRESS ADD COLUMN  select DOUBLE"_s,
                               u"ALTER TABLE ADDRESS ADD COLUMN  X BLOBBY"_s,
                               u"ALTER TABLE ADDRESS ADD COLUMN  X TEXT(0)"_s,
                               u"ALTER TABLE ADDRESS ADD COLUMN  X TEXT(256)"_s,
                               u"ALTER TABLE ADDRESS ADD COLUMN  X TEXT(10) DEFAULT 'a'"_s,
                               u"CREATE TABLE T (A LONG, VALUE TEXT(1))"_s};
    for (const QString& s : refused) EXPECT_THROW(db::jet::translate(s), db::Error) << s.toStdString();
}

}  // namespace
