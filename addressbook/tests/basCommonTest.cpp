/*
 * Tests the address-book helpers against books the fixture makes in a temporary directory: the
 * per-name sequence counter kept in the SEQNO row, quote doubling for SQL text, reading a
 * recordset field as text, and the connect string built from a path and the saved password
 * setting. Each book test builds its own book, and the connect-string test removes the password
 * setting again at its end.
 */
#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each name keeps its own counter: ADDRESS reaches 2 while SENDBOX still starts at 1, and the last
// number handed out is what the SEQNO row holds.
TEST(NextSeqNo, CountsFromOneAndStoresTheNumber) {
    QTemporaryDir dir;
    const QString book = testing_books::makeBook(dir, u"b.lmdb"_s, {});
    EXPECT_EQ(basCommon::NextSeqNo(book, u"ADDRESS"_s), 1);
    EXPECT_EQ(basCommon::NextSeqNo(book, u"ADDRESS"_s), 2);
    EXPECT_EQ(basCommon::NextSeqNo(book, u"SENDBOX"_s), 1);
    db::Connection c(book);
    EXPECT_EQ(c.scalar(u"SELECT ADDRESS FROM SEQNO"_s).toInt(), 2);
}

// An unknown counter name, a name that is not a plain column, and an emptied SEQNO table all raise
// db::Error rather than returning a number.
TEST(NextSeqNo, FailsWithoutTheRowOrTheCounter) {
    QTemporaryDir dir;
    const QString book = testing_books::makeBook(dir, u"b.lmdb"_s, {});
    EXPECT_THROW(basCommon::NextSeqNo(book, u"NOPE"_s), db::Error);
    EXPECT_THROW(basCommon::NextSeqNo(book, u"ADDRESS=0 --"_s), db::Error);
    {
        // The connection is scoped so that it closes before NextSeqNo opens the book again.
        db::Connection c(book);
        c.execute(u"DELETE FROM SEQNO"_s);
    }
    EXPECT_THROW(basCommon::NextSeqNo(book, u"ADDRESS"_s), db::Error);
}

TEST(EscapeQuote, DoublesSingleQuotesOnly) {
    // Only the single quote is doubled, so "''" becomes four quotes; double quotes, commas, a null
    // string and non-ASCII text pass through unchanged.
    const struct {
        QString in, out;
    } cases[] = {{u"O'Brien"_s, u"O''Brien"_s}, {u"''"_s, u"''''"_s}, {u"a,\"b\""_s, u"a,\"b\""_s},
                 {QString(), QString()},        {u"山'田"_s, u"山''田"_s}};
    for (const auto& c : cases) EXPECT_EQ(basCommon::EscapeQuote(c.in), c.out);
}

// The row holds ADDRESS_NO 7, a NULL NAME1, a number, a date text and a boolean. NULL, an unknown
// field and a position past the last row all read as a null QString, and TRUE reads as "True".
TEST(GetFieldText, NullAndFailuresReadAsEmpty) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"b.lmdb"_s));
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, AGE, BIRTH, DM) VALUES (7, NULL, 42, '2000/01/31', TRUE)"_s);
    db::Recordset rows = c.query(u"SELECT * FROM ADDRESS"_s);
    EXPECT_EQ(basCommon::GetFieldText(rows, u"NAME1"_s), QString());
    EXPECT_EQ(basCommon::GetFieldText(rows, u"ADDRESS_NO"_s), u"7"_s);
    EXPECT_EQ(basCommon::GetFieldText(rows, u"AGE"_s), u"42"_s);
    EXPECT_EQ(basCommon::GetFieldText(rows, u"BIRTH"_s), u"2000/01/31"_s);
    EXPECT_EQ(basCommon::GetFieldText(rows, u"DM"_s), u"True"_s);
    EXPECT_EQ(basCommon::GetFieldText(rows, u"NO_SUCH"_s), QString());
    rows.moveNext();
    EXPECT_EQ(basCommon::GetFieldText(rows, u"ADDRESS_NO"_s), QString());  // past the end
}

// The path contains ';', yet parsing the result gives it back whole as the data source. With the
// setting removed, the password is the fixed text the test expects; once Settings/DatabasePassword
// is set, that value is used instead.
TEST(MakeConnectString, CarriesThePathAndThePasswordSetting) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings/DatabasePassword"_s);
    auto cs = db::ConnectionString::parse(basCommon::MakeConnectString(u"/data/a;b.lmdb"_s));
    EXPECT_EQ(cs.value(u"Provider"_s), u"Microsoft.Jet.OLEDB.4.0"_s);
    EXPECT_EQ(cs.dataSource(), u"/data/a;b.lmdb"_s);
    EXPECT_EQ(cs.value(u"Jet OLEDB:Database Password"_s), u"tqbrmuxopa"_s);
    QSettings(u"Lumaro"_s, u"Lumaro"_s).setValue(u"Settings/DatabasePassword"_s, u"changed"_s);
    cs = db::ConnectionString::parse(basCommon::MakeConnectString(u"/data/x.lmdb"_s));
    EXPECT_EQ(cs.value(u"Jet OLEDB:Database Password"_s), u"changed"_s);
    QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings/DatabasePassword"_s);
}

}  // namespace
