/*
 * Tests how basCommon turns a stored selection set into SQL: the SELECT_COND rows sharing one
 * SELECT_NO. MakeListSql builds the grid query over ADDRESS_INFO joined with ADDRESS,
 * MakeTargetSql builds a query over the addresses themselves, and MakeBoundTargetPart builds a
 * condition with parameters. The fixture makes a book with text, number, date and yes/no fields
 * and six addresses, and addWorkedExample stores set 3, whose expected text is kCondition. Each
 * builder's output is pinned to the character and then run, so both the text and the addresses it
 * selects are checked. Mark arguments 0, 1 and 2 give all, unmarked and marked, and the last
 * MakeTargetSql argument asks for the condition part alone.
 */
#include "addressbook/SelectionSql.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_books::textField;
using testing_books::typedField;

namespace {

// A book with the fields of the worked examples and six addresses.
class SelectionSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Adds four fields of the four condition types as ADDRESS columns; the insert below writes
        // into them by name.
        book = testing_books::makeBook(dir, u"sel.lmdb"_s,
                                       {textField(u"NAME"_s, u"氏名"_s, 40), typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
                                        typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s),
                                        typedField(u"DM"_s, u"DM"_s, u"YESNO"_s)});
        c = db::Connection(book);
        const struct {
            int no;
            QString name;
            QVariant age, birth, dm;
            bool mark;
        } people[] = {
            {1, u"田中一郎"_s, 25, u"2000/01/01"_s, true, true},     // every condition
            {2, u"山本"_s, 20, u"2001/05/05"_s, true, false},        // every condition
            {3, u"田中花子"_s, 30, u"2001/01/01"_s, true, true},     // AGE < 30 fails
            {4, u"山田"_s, 22, u"1999/12/31 23:00:00"_s, true, false},  // born before
            {5, u"中山"_s, 25, u"2005/01/01"_s, false, true},        // neither name test
            {6, u"O'Neil"_s, 40, QVariant(), QVariant(), false},
        };
        // Each person gets an ADDRESS row with its field values and an ADDRESS_INFO row with its
        // mark; person 6 has NULL birth and DM, which no comparison in these tests matches.
        for (const auto& p : people) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME, AGE, BIRTH, DM) VALUES (?, ?, ?, ?, ?)"_s,
                      {p.no, p.name, p.age, p.birth, p.dm});
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, ?, '2026/12/14')"_s,
                      {p.no, p.mark});
        }
    }
    // Set is the SELECT_NO, sno the row order within it and type the condition letter. The values
    // fill SELECT_COND from S_METHOD onward in column order, so a number row puts its bounds in
    // the seventh to tenth places and a yes/no value in the eleventh.
    void addRow(int set, int sno, const QString& field, const QString& type, const QVariantList& values = {}) {
        testing_books::addCondition(c, set, sno, field, type, values);
    }
    // From the expected texts, text method 1 means contains, 2 starts with and 3 equals. A lower
    // bound with method 1 gives >= and with method 2 gives >, while an upper bound with 1 gives <=
    // and with 2 gives <. So the AGE row here reads "AGE >= 20 and AGE < 30".
    void addWorkedExample() {
        // A null QVariant leaves a column unset, so it can be used to skip to the later columns.
        const QVariant n;
        addRow(3, 1, u"NAME"_s, u"S"_s, {u"1"_s, u"田中"_s});
        addRow(3, 2, u"NAME"_s, u"S"_s, {u"2"_s, u"山"_s});
        addRow(3, 3, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, u"1"_s, 20, u"2"_s, 30});
        addRow(3, 4, u"BIRTH"_s, u"D"_s, {n, n, u"1"_s, u"2000/01/01"_s});
        addRow(3, 5, u"DM"_s, u"B"_s, {n, n, n, n, n, n, n, n, n, n, true});
    }
    // Runs the text and collects each row's ADDRESS_NO; as a set, the result ignores row order.
    QSet<int> selected(const QString& sql) {
        QSet<int> out;
        for (db::Recordset rs = c.query(sql); !rs.eof(); rs.moveNext()) out.insert(rs.value(u"ADDRESS_NO"_s).toInt());
        return out;
    }
    QTemporaryDir dir;
    QString book;
    db::Connection c;
};

// The two adjacent NAME rows share one bracketed group joined with 'or', while the AGE row's two
// bounds are joined with 'and'. Dates are written between # signs and yes/no as TRUE. The double
// spaces and the trailing space are part of the expected text.
const QString kCondition =
    u"WHERE  ( NAME LIKE '%田中%' or NAME LIKE '山%' ) and  ( AGE >= 20 and AGE < 30 ) and  ( BIRTH >= #2000/01/01# ) "
    u"and  ( DM = TRUE ) "_s;

TEST_F(SelectionSqlTest, WorkedExamplesToTheCharacter) {
    addWorkedExample();
    // With set 0 there is no WHERE at all, and the condition-only target is empty unless a mark
    // filter applies. In the list, a mark filter is written against I.MARK, while in the target it
    // becomes an ADDRESS_INFO subselect.
    const struct {
        QString sql, expected;
    } cases[] = {
        {basCommon::MakeListSql(book, 3, 0, false),
         u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s + kCondition},
        {basCommon::MakeTargetSql(book, 3, 2, 0),
         u"SELECT * FROM ADDRESS "_s + kCondition +
             u" and ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s},
        {basCommon::MakeTargetSql(book, 3, 0, 1), kCondition},
        {basCommon::MakeListSql(book, 0, 0, false),
         u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s},
        {basCommon::MakeListSql(book, 0, 0, true),
         u"SELECT COUNT(*) as REC_COUNT FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s},
        {basCommon::MakeTargetSql(book, 0, 1, 0),
         u"SELECT * FROM ADDRESS WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = FALSE )"_s},
        {basCommon::MakeTargetSql(book, 0, 0, 1), QString()},
        {basCommon::MakeListSql(book, 0, 2, false),  // all addresses: no mark filter in the list
         u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s},
        {basCommon::MakeTargetSql(book, 0, 2, 1),
         u" WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s},
        {basCommon::MakeListSql(book, 3, 1, true),
         u"SELECT COUNT(*) as REC_COUNT FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s +
             kCondition + u" and I.MARK = FALSE"_s},
    };
    for (const auto& cs : cases) EXPECT_EQ(cs.sql, cs.expected);
}

TEST_F(SelectionSqlTest, TheBooksOpenConnectionGivesTheSameTexts) {
    addWorkedExample();
    addRow(4, 1, u"NAME"_s, u"S"_s, {u"3"_s, u"O'Neil"_s});
    // Every combination of set, mark and count flag, including set 99 with no rows and set 4 with
    // a quoted value, must give the same text from the open connection as from the book string.
    for (const int set : {0, 3, 4, 99}) {
        for (const int mark : {0, 1, 2}) {
            for (const int only : {0, 1}) {
                EXPECT_EQ(basCommon::MakeListSql(c, set, mark, only != 0), basCommon::MakeListSql(book, set, mark, only != 0))
                    << set << ' ' << mark << ' ' << only;
                EXPECT_EQ(basCommon::MakeTargetSql(c, set, mark, only), basCommon::MakeTargetSql(book, set, mark, only))
                    << set << ' ' << mark << ' ' << only;
            }
        }
    }
    // Set 13 names a field the book lacks; both builders over the open connection must throw
    // db::Error rather than return text.
    addRow(13, 1, u"NO_SUCH_FIELD"_s, u"S"_s, {u"3"_s, u"x"_s});
    EXPECT_THROW(basCommon::MakeListSql(c, 13, 0, false), db::Error);
    EXPECT_THROW(basCommon::MakeTargetSql(c, 13, 0, 0), db::Error);
}

TEST_F(SelectionSqlTest, TheTextsSelectTheRightAddresses) {
    addWorkedExample();
    // Addresses 1 and 2 pass every condition of set 3; by mark, 2 is the unmarked one and 1 the
    // marked one.
    EXPECT_EQ(selected(basCommon::MakeListSql(book, 3, 0, false)), (QSet<int>{1, 2}));
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 3, 0, 0)), (QSet<int>{1, 2}));
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 3, 1, 0)), (QSet<int>{2}));
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 3, 2, 0)), (QSet<int>{1}));
    // The condition-only text is placed after a SELECT to form a runnable query.
    EXPECT_EQ(selected(u"SELECT * FROM ADDRESS "_s + basCommon::MakeTargetSql(book, 3, 0, 1)), (QSet<int>{1, 2}));
    // The count form returns one REC_COUNT value, here 2.
    EXPECT_EQ(c.scalar(basCommon::MakeListSql(book, 3, 0, true)).toInt(), 2);
    EXPECT_EQ(selected(basCommon::MakeListSql(book, 0, 0, false)), (QSet<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 0, 1, 0)), (QSet<int>{2, 4, 6}));
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 0, 2, 0)), (QSet<int>{1, 3, 5}));
    // The grid sorts by appending its clause.
    db::Recordset sorted = c.query(basCommon::MakeListSql(book, 3, 0, false) + u" ORDER BY A.[AGE] desc"_s);
    // Among the two selected addresses, ages 25 and 20, sorting by age descending puts address 1
    // first.
    EXPECT_EQ(sorted.value(u"NAME"_s).toString(), u"田中一郎"_s);
}

TEST_F(SelectionSqlTest, QuotesAndWildcardsInTextValues) {
    addRow(4, 1, u"NAME"_s, u"S"_s, {u"3"_s, u"O'Neil"_s});
    // The quote in the value is doubled inside the literal; method 3 compares for equality.
    EXPECT_EQ(basCommon::MakeTargetSql(book, 4, 0, 1), u"WHERE  ( NAME = 'O''Neil' ) "_s);
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 4, 0, 0)), QSet<int>{6});
    addRow(5, 1, u"NAME"_s, u"S"_s, {u"1"_s, u"'"_s});
    // A lone quote with method 1 matches only the name that contains a quote, address 6.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 5, 0, 0)), QSet<int>{6});
    // % and _ keep their wildcard meaning.
    addRow(6, 1, u"NAME"_s, u"S"_s, {u"2"_s, u"山_"_s});
    // The underscore matches exactly one character, so only the two-character names starting with
    // that character (addresses 2 and 4) are selected, and not longer ones.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 6, 0, 0)), (QSet<int>{2, 4}));
    addRow(7, 1, u"NAME"_s, u"S"_s, {u"1"_s, u"%"_s});
    // A bare '%' under contains matches every one of the six names.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 7, 0, 0)).size(), 6);
}

TEST_F(SelectionSqlTest, GroupsBoundsAndEmptySets) {
    const QVariant n;
    // NAME, AGE, NAME: the field's rows are not adjacent, so it opens a second group.
    addRow(8, 1, u"NAME"_s, u"S"_s, {u"2"_s, u"田中"_s});
    // Method 2 on the lower bound gives a strict >, and the decimal 2.5 is written as it stands.
    addRow(8, 2, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, u"2"_s, 2.5});
    addRow(8, 3, u"NAME"_s, u"S"_s, {u"1"_s, u"子"_s});
    EXPECT_EQ(basCommon::MakeTargetSql(book, 8, 0, 1),
              u"WHERE  ( NAME LIKE '田中%' ) and  ( AGE > 2.5 ) and  ( NAME LIKE '%子%' ) "_s);
    // Every age exceeds 2.5, so only the two name tests decide, and only address 3 passes both.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 8, 0, 0)), QSet<int>{3});

    // An upper date bound includes that whole day only as far as midnight, as in Jet.
    addRow(9, 1, u"BIRTH"_s, u"D"_s, {n, n, n, n, u"1"_s, u"2000/01/01"_s});
    EXPECT_EQ(basCommon::MakeTargetSql(book, 9, 0, 1), u"WHERE  ( BIRTH <= #2000/01/01# ) "_s);
    // Address 1, born exactly at midnight, is included, while address 4, born at 23:00 on the day
    // before, is included because it is earlier.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 9, 0, 0)), (QSet<int>{1, 4}));
    addRow(10, 1, u"BIRTH"_s, u"D"_s, {n, n, u"2"_s, u"2000/01/01"_s, u"2"_s, u"2001/05/05"_s});
    addRow(10, 2, u"BIRTH"_s, u"D"_s, {n, n, u"1"_s, u"2005/01/01"_s});
    // Two adjacent BIRTH rows form one group: the first row's bounds are joined with 'and', and
    // the rows with 'or'.
    EXPECT_EQ(basCommon::MakeTargetSql(book, 10, 0, 1),
              u"WHERE  ( BIRTH > #2000/01/01# and BIRTH < #2001/05/05# or BIRTH >= #2005/01/01# ) "_s);
    // Address 3 (2001/01/01) lies between the bounds; address 2 (2001/05/05) fails the strict <
    // and address 5 (2005/01/01) passes the second row.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 10, 0, 0)), (QSet<int>{3, 5}));

    // A yes/no row with no value tests for FALSE.
    addRow(11, 1, u"DM"_s, u"B"_s);
    EXPECT_EQ(basCommon::MakeTargetSql(book, 11, 0, 1), u"WHERE  ( DM = FALSE ) "_s);
    // Only address 5 stores DM as false; address 6's NULL does not equal FALSE.
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 11, 0, 0)), QSet<int>{5});

    // A set without rows.
    EXPECT_EQ(basCommon::MakeListSql(book, 99, 0, false),
              u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s);
    EXPECT_EQ(basCommon::MakeTargetSql(book, 99, 0, 0), u"SELECT * FROM ADDRESS "_s);
    EXPECT_EQ(basCommon::MakeTargetSql(book, 99, 0, 1), QString());
    // The mark filter is appended after the bare SELECT's trailing space, giving a double space
    // before WHERE.
    EXPECT_EQ(basCommon::MakeTargetSql(book, 99, 2, 0),
              u"SELECT * FROM ADDRESS  WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s);
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 99, 2, 0)), (QSet<int>{1, 3, 5}));
}

// The bound form over ADDRESS alone selects what the text form selects, with every value a parameter and
// the mark filter on all addresses too.
TEST_F(SelectionSqlTest, BoundTargetPartSelectsAsTheTextForm) {
    addWorkedExample();
    const QString marked = u"ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s;
    const QString unmarked = u"ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = FALSE )"_s;
    const QString boundCondition =
        u"WHERE  ( NAME LIKE ? or NAME LIKE ? ) and  ( AGE >= ? and AGE < ? ) and  ( BIRTH >= ? ) and  ( DM = TRUE ) "_s;
    // The LIKE wildcards travel inside the parameters, the numbers are bound as doubles, the date
    // as text, and TRUE stays literal in the text.
    const QVariantList params{u"%田中%"_s, u"山%"_s, 20.0, 30.0, u"2000/01/01"_s};
    const struct {
        int set, mode;
        QString text;
        QVariantList params;
        QSet<int> addresses;
    } cases[] = {
        {0, 0, QString(), {}, {1, 2, 3, 4, 5, 6}},
        {0, 1, u" where "_s + unmarked, {}, {2, 4, 6}},
        {0, 2, u" where "_s + marked, {}, {1, 3, 5}},
        {3, 0, boundCondition, params, {1, 2}},
        {3, 2, boundCondition + u" and "_s + marked, params, {1}},
        {3, 1, boundCondition + u" and "_s + unmarked, params, {2}},
        {99, 2, u" where "_s + marked, {}, {1, 3, 5}},  // a set without rows: all, with the filter
    };
    db::Connection conn(book);
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.set << ' ' << cs.mode);
        // InfoSubselect names the mark through a subselect on ADDRESS_INFO, so the part runs
        // against ADDRESS alone.
        const basCommon::BoundConditionPart part =
            basCommon::MakeBoundTargetPart(conn, cs.set, cs.mode, basCommon::MarkColumn::InfoSubselect);
        EXPECT_EQ(part.text, cs.text);
        EXPECT_EQ(part.params, cs.params);
        // In these cases, opened is true exactly when the part has text.
        EXPECT_EQ(part.opened, !cs.text.isEmpty());
        QSet<int> got;
        // Runs the part after a SELECT over ADDRESS with its own parameters, then checks that it
        // selects the same addresses as the text form.
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO FROM ADDRESS "_s + part.text, part.params); !rs.eof(); rs.moveNext())
            got.insert(rs.value(0).toInt());
        EXPECT_EQ(got, cs.addresses);
        EXPECT_EQ(got, selected(basCommon::MakeTargetSql(book, cs.set, cs.mode, 0)));
    }
    // The joined form names the info row's mark.
    EXPECT_EQ(basCommon::MakeBoundTargetPart(conn, 0, 2, basCommon::MarkColumn::JoinedInfo).text, u" where I.MARK = TRUE"_s);
    EXPECT_EQ(basCommon::MakeBoundTargetPart(conn, 3, 1, basCommon::MarkColumn::JoinedInfo).text,
              boundCondition + u" and I.MARK = FALSE"_s);
}

TEST_F(SelectionSqlTest, RefusesRowsThatWouldChangeTheQuery) {
    // A field id carrying SQL text is refused with db::Error instead of being placed in the query.
    addRow(12, 1, u"NAME = NAME OR 1"_s, u"S"_s, {u"1"_s, u"x"_s});
    EXPECT_THROW(basCommon::MakeTargetSql(book, 12, 0, 0), db::Error);
    // A field id that no field of the book has is refused too.
    addRow(13, 1, u"GONE"_s, u"S"_s, {u"1"_s, u"x"_s});
    EXPECT_THROW(basCommon::MakeListSql(book, 13, 0, false), db::Error);
    // Field ids are found whatever their case, and written as stored.
    addRow(14, 1, u"name"_s, u"S"_s, {u"3"_s, u"山本"_s});
    EXPECT_EQ(selected(basCommon::MakeTargetSql(book, 14, 0, 0)), QSet<int>{2});
}

// SQL text cannot carry a NUL: a value stored with one is refused by the text and the bound form alike, so
// the list and a send never select differently. Where the method gives the value no use, it is not read.
TEST_F(SelectionSqlTest, AValueHoldingNulIsRefusedByBothForms) {
    // The _s literal keeps its full length, so the embedded NUL stays inside the value.
    const QString value = u"山\0田"_s;
    const QString expected = u"条件の比較値に NUL 文字があります: NAME"_s;
    db::Connection conn(book);
    // Methods 1 to 3 all compare the value, so each of the three builders must refuse it with the
    // same message naming the field.
    for (const QString& method : {u"1"_s, u"2"_s, u"3"_s}) {
        SCOPED_TRACE(method.toStdString());
        // Clearing SELECT_COND each round leaves set 15 with only the row for the current method.
        c.execute(u"DELETE FROM SELECT_COND"_s);
        addRow(15, 1, u"NAME"_s, u"S"_s, {method, value});
        // The three builders are covered together: the list from the book string, the
        // condition-only target from the open connection, and the bound part.
        const std::function<void()> forms[] = {
            [&] { basCommon::MakeListSql(book, 15, 0, false); },
            [&] { basCommon::MakeTargetSql(conn, 15, 0, 1); },
            [&] { basCommon::MakeBoundTargetPart(conn, 15, 0, basCommon::MarkColumn::JoinedInfo); },
        };
        for (const auto& make : forms) {
            try {
                make();
                ADD_FAILURE() << "not refused";
            } catch (const db::Error& e) {
                EXPECT_EQ(e.message(), expected);
            }
        }
    }
    c.execute(u"DELETE FROM SELECT_COND"_s);
    // With an unknown method '9' in the same row, the bound builder must not throw.
    addRow(15, 1, u"NAME"_s, u"S"_s, {u"9"_s, value});
    EXPECT_NO_THROW(basCommon::MakeBoundTargetPart(conn, 15, 0, basCommon::MarkColumn::JoinedInfo));
}

TEST(SelectionSql, NoBookOpenFails) {
    // With no book string, the list builder throws db::Error, while the target for set 0 returns
    // its plain SELECT without a trailing space.
    EXPECT_THROW(basCommon::MakeListSql(QString(), 3, 0, false), db::Error);
    EXPECT_EQ(basCommon::MakeTargetSql(QString(), 0, 0, 0), u"SELECT * FROM ADDRESS"_s);  // touches no database
}

}  // namespace
