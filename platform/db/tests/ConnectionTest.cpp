/*
 * Tests db::Connection and db::Recordset against one table T in a TempDatabase. The fixture
 * creates T before each test, and count() runs a COUNT(*) with any WHERE text. The tests check
 * which values the engine refuses and which it converts, and how Booleans, date texts and
 * case-blind text compare. They also cover how nested db::Transaction objects roll back unless
 * committed, how several connections and record sets share the file, and how each stored type
 * reads back through value, text, integer and storedText.
 */
#include "platform/db/Error.h"
#include "platform/db/tests/TempDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    // Runs before every TEST_F, so each test starts from an empty T with K as its primary key and
    // NAME limited to five characters.
    void SetUp() override {
        c = file.connect();
        c.execute(u"CREATE TABLE T (K LONG NOT NULL, NAME TEXT(5) NOT NULL, NOTE TEXT(5), MEMOS MEMO, D DATE, "
                  u"N DOUBLE, B YESNO, PRIMARY KEY(K))"_s);
    }
    // Appends where to a COUNT(*) query, so callers pass only the condition and any bound values;
    // "1=1" counts every row.
    int count(const QString& where, const db::Params& p = {}) {
        return c.scalar(u"SELECT COUNT(*) FROM T WHERE "_s + where, p).toInt();
    }
    // file is declared before c, so c is destroyed first and the connection closes before the
    // temporary database goes away.
    TempDatabase file;
    db::Connection c;
};

TEST_F(ConnectionTest, RefusesWhatJetRefuses) {
    c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
    // Each statement would insert K = 2 or alter T, so none clashes with the row just added except
    // the duplicate key case.
    const QString refused[] = {
        u"INSERT INTO T (K, NAME) VALUES (2, '123456')"_s,             // over-long text
        u"INSERT INTO T (K, NAME) VALUES (2, '')"_s,                   // '' in a NOT NULL text
        u"INSERT INTO T (K, NAME) VALUES (2, NULL)"_s,                 // Null in a NOT NULL column
        u"INSERT INTO T (K, NAME) VALUES ('x', 'a')"_s,                // a non-number in a LONG
        u"INSERT INTO T (K, NAME) VALUES (1.5, 'a')"_s,                // a fraction in a LONG
        u"INSERT INTO T (K, NAME) VALUES (3000000000, 'a')"_s,         // beyond 32 bits
        u"INSERT INTO T (K, NAME, N) VALUES (2, 'a', '')"_s,           // '' in a DOUBLE
        u"INSERT INTO T (K, NAME, N) VALUES (2, 'a', 'abc')"_s,        // a non-number in a DOUBLE
        u"INSERT INTO T (K, NAME, D) VALUES (2, 'a', 'yesterday')"_s,  // a non-date in a DATE
        u"INSERT INTO T (K, NAME, D) VALUES (2, 'a', '2023/02/29')"_s, // no such day
        u"INSERT INTO T (K, NAME, D) VALUES (2, 'a', '2023-02-01')"_s, // not the stored form
        u"INSERT INTO T (K, NAME, D) VALUES (2, 'a', 20230201)"_s,
        u"INSERT INTO T (K, NAME, B) VALUES (2, 'a', 2)"_s,            // no Boolean
        u"INSERT INTO T (K, NAME) VALUES (1, 'b')"_s,                  // duplicate key
        u"ALTER TABLE T ADD COLUMN  K TEXT(5)"_s,                      // duplicate column
        u"ALTER TABLE T ADD COLUMN  DATE TEXT(5)"_s,                   // reserved word
    };
    // After every refusal only the first row remains, so a refused statement leaves no partial row
    // behind.
    for (const QString& sql : refused) EXPECT_THROW(c.execute(sql), db::Error) << sql.toStdString();
    EXPECT_EQ(count(u"1=1"_s), 1);
}

TEST_F(ConnectionTest, AcceptsWhatJetConverts) {
    // Quoted numbers go into numbers, date texts into dates, '' into nullable texts.
    c.execute(u"INSERT INTO T (K, NAME, NOTE, MEMOS, D, N, B) VALUES ('-1', 'abcde', '', '', '2000/01/01', '2.5', TRUE)"_s);
    // Bound values go through the same conversions; the QDateTime reads back below as the text
    // "2000/01/01 10:30:00".
    c.execute(u"INSERT INTO T (K, NAME, D, B) VALUES (?, ?, ?, ?)"_s,
              {7, u"x"_s, QDateTime(QDate(2000, 1, 1), QTime(10, 30)), false});
    db::Recordset rs = c.query(u"SELECT * FROM T ORDER BY K"_s);
    ASSERT_FALSE(rs.eof());
    // Field names match regardless of case, so "k" reads K. ORDER BY K puts the row with K = -1
    // first.
    EXPECT_EQ(rs.value(u"k"_s), QVariant(-1));
    EXPECT_EQ(rs.value(u"N"_s), QVariant(2.5));
    // A date with no time part reads back as the plain date text, not a QDateTime.
    EXPECT_EQ(rs.value(u"D"_s), QVariant(u"2000/01/01"_s));
    EXPECT_EQ(rs.value(u"B"_s), QVariant(true));
    EXPECT_EQ(rs.text(u"NOTE"_s), QString());
    rs.moveNext();
    EXPECT_EQ(rs.text(u"D"_s), u"2000/01/01 10:30:00"_s);
    // text() gives a false YESNO as "False" and a Null as an empty string.
    EXPECT_EQ(rs.text(u"B"_s), u"False"_s);
    EXPECT_EQ(rs.text(u"N"_s), QString());  // Null reads as ""
    // For an unknown field, text() gives an empty string while value() throws.
    EXPECT_EQ(rs.text(u"NO_SUCH_FIELD"_s), QString());
    EXPECT_THROW(rs.value(u"NO_SUCH_FIELD"_s), db::Error);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
}

TEST_F(ConnectionTest, AllowZeroLengthLetsOneRequiredTextTakeEmpty) {
    // ALLOW ZERO LENGTH after NOT NULL lets a text or memo column take '' while staying required;
    // B shows the rule without it.
    c.execute(u"CREATE TABLE Z (A TEXT(4) NOT NULL ALLOW ZERO LENGTH, B TEXT(4) NOT NULL, M MEMO NOT NULL ALLOW ZERO LENGTH)"_s);
    c.execute(u"ALTER TABLE Z ADD COLUMN C TEXT(4) NOT NULL ALLOW ZERO LENGTH"_s);
    c.execute(u"INSERT INTO Z (A, B, M, C) VALUES ('', 'b', '', '')"_s);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM Z WHERE A = '' AND M = '' AND C = ''"_s).toInt(), 1);
    const QString refused[] = {
        u"INSERT INTO Z (A, B, M, C) VALUES ('a', '', 'm', 'c')"_s,     // B still refuses ''
        u"INSERT INTO Z (A, B, M, C) VALUES (NULL, 'b', 'm', 'c')"_s,   // still required
        u"INSERT INTO Z (A, B, M, C) VALUES ('12345', 'b', 'm', 'c')"_s, // and still no longer than 4
    };
    for (const QString& sql : refused) EXPECT_THROW(c.execute(sql), db::Error) << sql.toStdString();
    // Only a text can take the empty string.
    EXPECT_THROW(c.execute(u"CREATE TABLE Y (N LONG NOT NULL ALLOW ZERO LENGTH)"_s), db::Error);
    EXPECT_THROW(c.execute(u"CREATE TABLE Y (N TEXT(4) ALLOW ZERO LENGTH NOT NULL)"_s), db::Error);
}

TEST_F(ConnectionTest, BooleansAreOneAndZeroWhateverJetWrote) {
    // Rows 1 to 3 store true as -1, TRUE and a bound true. Row 4 starts false and is set to -1 by
    // the update, so all four count as true.
    c.execute(u"INSERT INTO T (K, NAME, B) VALUES (1, 'a', -1)"_s);
    c.execute(u"INSERT INTO T (K, NAME, B) VALUES (2, 'b', TRUE)"_s);
    c.execute(u"INSERT INTO T (K, NAME, B) VALUES (3, 'c', ?)"_s, {true});
    c.execute(u"INSERT INTO T (K, NAME, B) VALUES (4, 'd', False)"_s);
    c.execute(u"UPDATE T SET B = -1 WHERE K = 4"_s);
    EXPECT_EQ(count(u"B = TRUE"_s), 4);
    // The same four rows match B = 1, so every true is stored as 1 whatever form it was written
    // in.
    EXPECT_EQ(count(u"B = 1"_s), 4);
    c.execute(u"UPDATE T SET B = false WHERE K = 1"_s);
    // After row 1 is set to false, exactly one row is false.
    EXPECT_EQ(count(u"B = FALSE"_s), 1);
}

TEST_F(ConnectionTest, DateLiteralsCompareLikeJet) {
    const QString dates[] = {u"1999/12/31"_s, u"2000/01/01"_s, u"2000/01/01 10:00:00"_s, u"2000/01/02"_s};
    int k = 0;
    for (const QString& d : dates) c.execute(u"INSERT INTO T (K, NAME, D) VALUES (?, 'a', ?)"_s, {++k, d});
    struct Case {
        QString where;
        int rows;
    };
    // Dates are stored as text, so '2000/01/01 10:00:00' sorts after '2000/01/01' and before
    // '2000/01/02'. That gives 3 rows for >=, 2 for <= and 1 for <. #2000/1/1# is padded to
    // '2000/01/01' and finds one row.
    const Case cases[] = {
        {u"D >= #2000/01/01#"_s, 3}, {u"D <= #2000/01/01#"_s, 2},  {u"D < #2000/01/01#"_s, 1},
        {u"D > #2000/01/01#"_s, 2},  {u"D = #2000/1/1#"_s, 1},      {u"D <= #2000/01/01 10:00:00#"_s, 3},
        {u"( D >= #2000/01/01# and D < #2000/01/02# )"_s, 2},
    };
    for (const Case& cs : cases) EXPECT_EQ(count(cs.where), cs.rows) << cs.where.toStdString();
    // MAX works on the stored text, giving the latest date '2000/01/02'.
    EXPECT_EQ(c.scalar(u"SELECT MAX(D) FROM T"_s).toString(), u"2000/01/02"_s);
}

TEST_F(ConnectionTest, TextComparesIgnoringCase) {
    c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'Lumar')"_s);
    c.execute(u"INSERT INTO T (K, NAME) VALUES (2, 'alpha')"_s);
    EXPECT_EQ(count(u"NAME = 'LUMAR'"_s), 1);
    EXPECT_EQ(count(u"NAME LIKE 'lu%'"_s), 1);
    EXPECT_EQ(count(u"NAME = ?"_s, {u"lumar"_s}), 1);
    // Text columns compare without case, so 'alpha' sorts before 'Lumar'; a plain byte order would
    // put the capital L first.
    EXPECT_EQ(c.scalar(u"SELECT NAME FROM T ORDER BY NAME"_s).toString(), u"alpha"_s);
}

TEST_F(ConnectionTest, DeleteStarRemovesRows) {
    c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
    c.execute(u"INSERT INTO T (K, NAME) VALUES (2, 'b')"_s);
    // The "delete *" form is accepted, and execute returns the number of rows removed.
    EXPECT_EQ(c.execute(u"delete * from T where K = 1"_s), 1);
    EXPECT_EQ(count(u"1=1"_s), 1);
}

TEST_F(ConnectionTest, ValuesAreBoundAsTyped) {
    // left(5) cuts the string to "O'Bri" so that it fits TEXT(5), quote included.
    const QString nasty = u"O'Brien'); DROP TABLE T; --"_s.left(5);
    c.execute(u"INSERT INTO T (K, NAME, MEMOS) VALUES (?, ?, ?)"_s, {1, nasty, u"x'; DROP TABLE T; --"_s});
    // Both values come back exactly as bound, and no quote in them ended the statement.
    EXPECT_EQ(c.scalar(u"SELECT MEMOS FROM T WHERE NAME = ?"_s, {nasty}).toString(), u"x'; DROP TABLE T; --"_s);
    // Binding fewer values than there are placeholders throws.
    EXPECT_THROW(c.execute(u"INSERT INTO T (K, NAME) VALUES (?, ?)"_s, {1}), db::Error);  // one value short
}

TEST_F(ConnectionTest, TransactionsRollBackUnlessCommitted) {
    {
        // t goes out of scope without commit(), so its insert is rolled back.
        db::Transaction t(c);
        c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
    }
    EXPECT_EQ(count(u"1=1"_s), 0);
    {
        db::Transaction t(c);
        c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
        {
            // This inner transaction is not committed, so only K = 2 is undone. The outer one
            // still commits K = 1 and K = 3, which gives the 2 rows checked below.
            db::Transaction inner(c);
            c.execute(u"INSERT INTO T (K, NAME) VALUES (2, 'b')"_s);
        }
        {
            db::Transaction inner(c);
            c.execute(u"INSERT INTO T (K, NAME) VALUES (3, 'c')"_s);
            inner.commit();
        }
        t.commit();
    }
    EXPECT_EQ(count(u"1=1"_s), 2);
    EXPECT_EQ(c.transactionLevel(), 0);
    // With no transaction open, commitTrans throws.
    EXPECT_THROW(c.commitTrans(), db::Error);
}

TEST_F(ConnectionTest, ReleasingAConnectionInATransactionRollsBackDefinitionsToo) {
    {
        // other goes out of scope with its transaction still open and a record set still on it.
        // The table U, the new column EXTRA and the row are all undone: T keeps only its 7 columns
        // and no rows.
        db::Connection other = file.connect();
        other.beginTrans();
        other.execute(u"CREATE TABLE U (A LONG)"_s);
        other.execute(u"ALTER TABLE T ADD COLUMN  EXTRA TEXT(10)"_s);
        other.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
        db::Recordset open = other.query(u"SELECT * FROM T"_s);  // a record set still open on it
    }
    db::Connection again = file.connect();
    EXPECT_EQ(db::catalog::tables(again), QStringList{u"T"_s});
    EXPECT_EQ(db::catalog::columns(again, u"T"_s).size(), 7);
    EXPECT_EQ(again.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 0);
}

TEST_F(ConnectionTest, SeveralConnectionsShareOneFile) {
    db::Connection second = file.connect();
    // reading is a record set that stays open on the second connection while c writes.
    db::Recordset reading = second.query(u"SELECT * FROM T"_s);
    c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);  // an open read does not block a writer
    reading.close();
    // Once its read is closed, the second connection sees the row c inserted.
    EXPECT_EQ(second.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
}

TEST_F(ConnectionTest, RecordSetsOfOneTextCanBeOpenTogether) {
    for (int k = 1; k <= 3; ++k) c.execute(u"INSERT INTO T (K, NAME) VALUES (?, 'n')"_s, {k});
    const QString sql = u"SELECT K FROM T WHERE K >= ? ORDER BY K"_s;
    int pairs = 0;
    // For outer rows K = 1, 2 and 3 the inner query finds 3, 2 and 1 rows, so the record sets nest
    // and there are 6 pairs.
    for (db::Recordset outer = c.query(sql, {1}); !outer.eof(); outer.moveNext())
        for (db::Recordset inner = c.query(sql, {outer.value(0)}); !inner.eof(); inner.moveNext()) ++pairs;
    EXPECT_EQ(pairs, 6);
    db::Recordset rs = c.query(sql, {2});
    // The query with 2 finds K = 2 and 3.
    EXPECT_EQ(rs.count(), 2);
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toInt(), 3);  // counting keeps the position
    rs.moveNext();
    // The second moveNext reaches the end, and one more move throws.
    EXPECT_THROW(rs.moveNext(), db::Error);
}

TEST(Connection, OpeningWhatIsNoDatabaseFails) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"missing.lmdb"_s);
    // A missing file is not created by opening it; the check below confirms it.
    EXPECT_THROW(db::Connection(db::makeConnectionString(missing, u"pw"_s)), db::Error);
    EXPECT_FALSE(QFile::exists(missing));
    const QString text = dir.filePath(u"note.lmdb"_s);
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are no database, so opening this file throws too.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(db::Connection(db::makeConnectionString(text, u"pw"_s)), db::Error);
    try {
        // The error for the same bad file must not repeat the password it was given.
        db::Connection(db::makeConnectionString(text, u"secret-value"_s));
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.message().contains(u"secret-value"_s));  // the password is never shown
    }
}

}  // namespace

namespace {

// A conflict clause of ROLLBACK makes the engine end the whole transaction by itself, as a full disk does.
TEST_F(ConnectionTest, ATransactionTheEngineEndedIsSeen) {
    c.beginTrans();
    c.execute(u"INSERT INTO T (K, NAME) VALUES (1, 'a')"_s);
    EXPECT_FALSE(c.transactionLost());
    // ROLLBACK ends the whole transaction on the duplicate key, and transactionLost() reports it.
    EXPECT_THROW(c.execute(u"INSERT OR ROLLBACK INTO T (K, NAME) VALUES (1, 'b')"_s), db::Error);
    EXPECT_TRUE(c.transactionLost());
    EXPECT_EQ(count(u"K = 1"_s), 0);  // the first insert went with it
    // Committing a lost transaction throws, but it still clears the level and the lost flag.
    EXPECT_THROW(c.commitTrans(), db::Error);
    EXPECT_EQ(c.transactionLevel(), 0);
    EXPECT_FALSE(c.transactionLost());

    c.beginTrans();
    // Null in the required key makes the same ROLLBACK end the transaction.
    EXPECT_THROW(c.execute(u"INSERT OR ROLLBACK INTO T (K, NAME) VALUES (NULL, 'b')"_s), db::Error);
    EXPECT_NO_THROW(c.rollbackTrans());  // only forgets it
    EXPECT_EQ(c.transactionLevel(), 0);
    c.beginTrans();  // and a new one starts cleanly
    c.execute(u"INSERT INTO T (K, NAME) VALUES (2, 'a')"_s);
    c.commitTrans();
    EXPECT_EQ(count(u"K = 2"_s), 1);
}

}  // namespace

// Each stored type reads as its QVariant on every row (the column's declared type is looked up once per
// statement); the typed whole-number read gives the stored number, 0 for Null.
TEST_F(ConnectionTest, ValuesReadAsTheirTypesOnEveryRow) {
    // Row 3 gives K its largest 32-bit value, 2147483647, and leaves B Null.
    c.execute(u"INSERT INTO T (K, NAME, NOTE, MEMOS, D, N, B) VALUES (1, 'a', 'x', 'long', '2026/12/14', 2.5, TRUE)"_s);
    c.execute(u"INSERT INTO T (K, NAME, NOTE, MEMOS, D, N, B) VALUES (2, 'b', NULL, NULL, NULL, 3, FALSE)"_s);
    c.execute(u"INSERT INTO T (K, NAME, B) VALUES (2147483647, 'c', NULL)"_s);
    struct Expected {
        QVariant k, note, memos, d, n, b, big;
    };
    // The seventh value is K + 4294967295: 1 gives 4294967296, 2 gives 4294967297, and 2147483647
    // gives 6442450942. Each is past 32 bits, so it reads as qlonglong.
    const Expected rows[] = {
        {1, u"x"_s, u"long"_s, u"2026/12/14"_s, 2.5, true, qlonglong(4294967296)},
        {2, {}, {}, {}, 3.0, false, qlonglong(4294967297)},
        {2147483647, {}, {}, {}, {}, {}, qlonglong(2147483647) + 4294967295},
    };
    int row = 0;
    // B twice, the second through an expression: a value without a declared type is a number, not a tick.
    for (db::Recordset rs = c.query(u"SELECT K, NOTE, MEMOS, D, N, B, K + 4294967295, B + 0 FROM T ORDER BY K"_s);
         !rs.eof(); rs.moveNext(), ++row) {
        const Expected& e = rows[row];
        // got holds the first seven columns; column 7, B + 0, is checked on its own below.
        const QVariant got[] = {rs.value(0), rs.value(1), rs.value(2), rs.value(3), rs.value(4), rs.value(5), rs.value(6)};
        const QVariant want[] = {e.k, e.note, e.memos, e.d, e.n, e.b, e.big};
        for (int i = 0; i < 7; ++i) {
            // Both the QVariant type and the value must match; a double 3.0 is not the same as an
            // int 3.
            EXPECT_EQ(got[i].typeId(), want[i].typeId()) << row << " " << i;
            EXPECT_EQ(got[i], want[i]) << row << " " << i;
        }
        // B + 0 has no declared type, so true reads as the int 1 and false as 0, not as a bool.
        // Null stays Null.
        EXPECT_EQ(rs.value(7), e.b.isNull() ? QVariant() : QVariant(e.b.toBool() ? 1 : 0)) << row;
        EXPECT_EQ(rs.integer(0), e.k.toLongLong());
        EXPECT_EQ(rs.integer(5), e.b.toBool() ? 1 : 0);  // Null reads as 0
        EXPECT_EQ(rs.integer(6), e.big.toLongLong());
        // The query has eight columns, 0 to 7, so index 8 throws.
        EXPECT_THROW(rs.integer(8), db::Error);
    }
    EXPECT_EQ(row, 3);
    // A record set moved from keeps nothing of the other's columns.
    db::Recordset first = c.query(u"SELECT B FROM T WHERE K = 1"_s);
    EXPECT_EQ(first.value(0), QVariant(true));
    // After the assignment the record set reads K as the int 1, so nothing of the old YESNO column
    // turns it into a bool.
    first = c.query(u"SELECT K FROM T WHERE K = 1"_s);
    EXPECT_EQ(first.value(0), QVariant(1));
    first.moveNext();
    EXPECT_THROW(first.integer(0), db::Error);  // past the last row
}

// Stored text as it is stored, UTF-8 with any NUL it holds; Null and numbers give a null view and read as
// before afterwards (the look leaves no converted copy behind).
TEST_F(ConnectionTest, StoredTextIsTheTextAsStored) {
    // The memo holds non-ASCII text, a comma and double quotes.
    c.execute(u"INSERT INTO T (K, NAME, MEMOS, N) VALUES (1, 'n', ?, 2.5)"_s, {u"山田,\"x\""_s});
    // Built with an explicit length of 3, so the NUL in the middle is kept.
    c.execute(u"INSERT INTO T (K, NAME, MEMOS, N) VALUES (2, 'n', ?, NULL)"_s, {QString::fromUtf16(u"a\0b", 3)});
    c.execute(u"INSERT INTO T (K, NAME, MEMOS, N) VALUES (3, 'n', '', 7)"_s);
    c.execute(u"INSERT INTO T (K, NAME, MEMOS, N) VALUES (4, 'n', NULL, 1)"_s);
    const struct {
        QByteArray note;  // null: a null view
        QVariant n;
    } rows[] = {{u"山田,\"x\""_s.toUtf8(), 2.5}, {QByteArray("a\0b", 3), {}}, {"", 7.0}, {{}, 1.0}};
    int row = 0;
    for (db::Recordset rs = c.query(u"SELECT MEMOS, N FROM T ORDER BY K"_s); !rs.eof(); rs.moveNext(), ++row) {
        const QByteArrayView note = rs.storedText(0);
        EXPECT_EQ(note.isNull(), rows[row].note.isNull()) << row;
        EXPECT_EQ(note, rows[row].note) << row;
        // N is a number, so storedText on it always gives a null view. value() still returns the
        // same double afterwards.
        EXPECT_TRUE(rs.storedText(1).isNull()) << row;
        EXPECT_EQ(rs.value(1), rows[row].n) << row;
        EXPECT_EQ(rs.value(1).typeId(), rows[row].n.typeId()) << row;
    }
    EXPECT_EQ(row, 4);
}
