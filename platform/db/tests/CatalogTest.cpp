/*
 * Checks what db::catalog reads back from tables created through db::Connection on a TempDatabase:
 * the table names, each column's JetType, text size and NOT NULL flag, primary and unique keys,
 * and textSize lookups. It also checks that createDatabase throws rather than create over an
 * existing file or in a missing folder.
 */
#include "platform/db/Error.h"
#include "platform/db/tests/TempDatabase.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Catalog, ReadsBackJetColumnsAndKeys) {
    TempDatabase file;
    db::Connection c = file.connect();
    c.execute(u"CREATE TABLE A (ID COUNTER, P LONG NOT NULL, NAME TEXT(20) NOT NULL, S TEXT, M MEMO, D DATE, "
              u"N DOUBLE, B YESNO, PRIMARY KEY(ID))"_s);
    c.execute(u"CREATE TABLE B (X LONG NOT NULL, Y LONG NOT NULL, Z TEXT(255), UNIQUE(X, Y))"_s);
    c.execute(u"CREATE TABLE C (K LONG, V TEXT(1), PRIMARY KEY(K))"_s);
    // The three tables come back in the order A, B, C.
    EXPECT_EQ(db::catalog::tables(c), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    const QList<db::JetColumn> cols = db::catalog::columns(c, u"A"_s);
    ASSERT_EQ(cols.size(), 8);
    // The rows of expected follow the column order of CREATE TABLE A. A TEXT without a size reads
    // as 255, and every type without a length reports size 0.
    const struct {
        const char16_t* name;
        db::JetType type;
        int size;
        bool notNull;
    } expected[] = {
        {u"ID", db::JetType::Counter, 0, false},  {u"P", db::JetType::Long, 0, true},
        {u"NAME", db::JetType::Text, 20, true},   {u"S", db::JetType::Text, 255, false},
        {u"M", db::JetType::Memo, 0, false},      {u"D", db::JetType::Date, 0, false},
        {u"N", db::JetType::Double, 0, false},    {u"B", db::JetType::YesNo, 0, false},
    };
    for (qsizetype i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name, QString::fromUtf16(expected[i].name));
        EXPECT_EQ(cols[i].type, expected[i].type) << i;
        EXPECT_EQ(cols[i].size, expected[i].size) << i;
        EXPECT_EQ(cols[i].notNull, expected[i].notNull) << i;
    }

    // A's PRIMARY KEY gives one key flagged primary. B's UNIQUE(X, Y) gives one key that is not
    // primary and holds both columns in their declared order.
    const auto keysA = db::catalog::keys(c, u"A"_s);
    ASSERT_EQ(keysA.size(), 1);
    EXPECT_TRUE(keysA[0].primary);
    EXPECT_EQ(keysA[0].columns, QStringList{u"ID"_s});
    const auto keysB = db::catalog::keys(c, u"B"_s);
    ASSERT_EQ(keysB.size(), 1);
    EXPECT_FALSE(keysB[0].primary);
    EXPECT_EQ(keysB[0].columns, (QStringList{u"X"_s, u"Y"_s}));

    // A key column is required even when declared without NOT NULL.
    EXPECT_FALSE(db::catalog::columns(c, u"C"_s)[0].notNull);
    EXPECT_THROW(c.execute(u"INSERT INTO C (K, V) VALUES (NULL, 'a')"_s), db::Error);

    // The counter numbers rows itself.
    c.execute(u"INSERT INTO A (P, NAME) VALUES (0, 'x')"_s);
    c.execute(u"INSERT INTO A (P, NAME) VALUES (0, 'y')"_s);
    // The two inserts leave ID out and get 1 and 2, so the maximum is 2.
    EXPECT_EQ(c.scalar(u"select max(ID) from A"_s).toInt(), 2);
}

TEST(Catalog, TextSizeIsTheCharacterCountTheColumnTakes) {
    TempDatabase file;
    db::Connection c = file.connect();
    c.execute(u"CREATE TABLE T (N TEXT(3) NOT NULL, S TEXT, M MEMO, L LONG)"_s);
    const struct {
        const char16_t* column;
        int size;
    } cases[] = {{u"N", 3}, {u"n", 3}, {u"S", 255}, {u"M", 0}, {u"L", 0}, {u"NONE", 0}};
    // Column lookup ignores case, so "n" finds N with size 3. An absent column, or an absent table
    // below, gives 0 rather than throwing.
    for (const auto& k : cases) EXPECT_EQ(db::catalog::textSize(c, u"T"_s, QString::fromUtf16(k.column)), k.size) << QString::fromUtf16(k.column).toStdString();
    EXPECT_EQ(db::catalog::textSize(c, u"NO_TABLE"_s, u"N"_s), 0);
    // Characters, not UTF-16 halves or bytes: three characters outside the BMP fit, a fourth does not.
    const QString wide = u"\U00020BB7"_s;
    // Three such characters are six UTF-16 units and twelve UTF-8 bytes, yet they fit TEXT(3).
    c.execute(u"INSERT INTO T (N) VALUES (?)"_s, {wide.repeated(3)});
    EXPECT_THROW(c.execute(u"INSERT INTO T (N) VALUES (?)"_s, {wide.repeated(4)}), db::Error);
}

TEST(Catalog, CreateRefusesAnExistingFile) {
    TempDatabase file;
    // The first path is the file TempDatabase already made. The second lies in a folder that does
    // not exist.
    EXPECT_THROW(db::catalog::createDatabase(file.connectionString), db::Error);
    EXPECT_THROW(db::catalog::createDatabase(db::makeConnectionString(u"/nonexistent-dir/x.lmdb"_s, u"pw"_s)),
                 db::Error);
}

}  // namespace
