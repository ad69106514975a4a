/*
 * Checks MakeSendTargetSql on a job fixture's book. The first test builds the statement for a
 * condition number, a mode and count-or-rows, and compares its text character for character along
 * with its bound values. Mode 0 adds no MARK filter, mode 1 adds MARK = FALSE and mode 2 adds MARK
 * = TRUE. Every statement must also run on the book. The second test shows that a field name not
 * in the book throws db::Error, and that a quoting value stays a bound value.
 */
#include "lm_dispatch/SendTargetSql.h"
#include "lm_dispatch/tests/JobFixture.h"
#include "platform/db/Error.h"

namespace {

using basDispatch::MakeSendTargetSql;

// A count of a selection that reads no address column has no join.
const QString kCount = u"SELECT COUNT(*) as REC_COUNT FROM ADDRESS_INFO I "_s;
// Counts switch to this joined form once a condition reads an ADDRESS column, as condition 3 does.
const QString kJoinedCount =
    u"SELECT COUNT(*) as REC_COUNT FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s;
const QString kRows = u"SELECT A.* FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s;

class TargetSqlTest : public JobFixture {};

TEST_F(TargetSqlTest, TheStatementsToTheCharacter) {
    // A null value fills the positions a row's type does not read.
    const QVariant n;
    addCondition(3, 1, u"NAME1"_s, u"S"_s, {u"1"_s, u"田'中"_s});
    addCondition(3, 2, u"NAME1"_s, u"S"_s, {u"2"_s, u"山"_s});
    // Method "1" with 20 and method "2" with 30 give AGE >= ? and AGE < ?, with the bounds bound
    // as 20.0 and 30.0.
    addCondition(3, 3, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, u"1"_s, 20, u"2"_s, 30});
    addCondition(3, 4, u"BIRTH"_s, u"D"_s, {n, n, u"2"_s, u"2000/01/01"_s});
    addCondition(3, 5, u"MAIL1"_s, u"S"_s, {u"3"_s, u"a@b"_s});
    // Rows that test nothing are left out: a bound without a method, an unknown text method or type.
    addCondition(3, 6, u"MAIL1"_s, u"S"_s, {u"9"_s, u"x"_s});
    addCondition(3, 7, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, n, 5});
    addCondition(3, 8, u"FAX1"_s, u"X"_s);
    addCondition(4, 1, u"AGE"_s, u"D"_s, {n, n, n, u"2000/01/01"_s});
    const QString part = u"WHERE  ( NAME1 LIKE ? or NAME1 LIKE ? ) and  ( AGE >= ? and AGE < ? ) and  ( BIRTH > ? ) and "
                         u" ( MAIL1 = ? ) "_s;
    // Method "1" wraps the text in % on both sides and method "2" appends % only, while the
    // apostrophe stays inside the bound value.
    const QVariantList params{u"%田'中%"_s, u"山%"_s, 20.0, 30.0, u"2000/01/01"_s, u"a@b"_s};
    const struct {
        int cond, mode;
        bool count;
        QString sql;
        QVariantList params;
    } cases[] = {
        {0, 0, true, kCount, {}},
        {0, 1, false, kRows + u" where I.MARK = FALSE"_s, {}},
        {0, 2, true, kCount + u" where I.MARK = TRUE"_s, {}},
        {3, 0, false, kRows + part, params},
        {3, 2, true, kJoinedCount + part + u" and I.MARK = TRUE"_s, params},
        {4, 1, true, kCount + u" where I.MARK = FALSE"_s, {}},   // tests nothing: all, with the filter
        {99, 2, false, kRows + u" where I.MARK = TRUE"_s, {}},  // no rows: the same
        {99, 0, true, kCount, {}},
    };
    for (const auto& cs : cases) {
        const basDispatch::TargetSql got = MakeSendTargetSql(c, cs.cond, cs.mode, cs.count);
        EXPECT_EQ(got.sql, cs.sql) << cs.cond << ' ' << cs.mode;
        EXPECT_EQ(got.params, cs.params) << cs.cond << ' ' << cs.mode;
        // Running each statement catches text that matches the expected string but fails as SQL.
        EXPECT_NO_THROW(c.query(got.sql, got.params)) << got.sql.toStdString();
    }
}

TEST_F(TargetSqlTest, OnlyFieldsOfTheBookBecomeColumns) {
    // Both a name holding SQL text and SENDLOG are refused before any statement is built.
    addCondition(5, 1, u"NAME1 = NAME1 OR 1"_s, u"S"_s, {u"1"_s, u"x"_s});
    EXPECT_THROW(MakeSendTargetSql(c, 5, 0, true), db::Error);
    addCondition(6, 1, u"SENDLOG"_s, u"S"_s, {u"1"_s, u"x"_s});
    EXPECT_THROW(MakeSendTargetSql(c, 6, 0, false), db::Error);
    // A value that tries to leave its quotes is only a value.
    addAddress(1, u"x' OR '1'='1"_s, QVariant(), QVariant(), false);
    addAddress(2, u"other"_s, QVariant(), QVariant(), false);
    addCondition(7, 1, u"NAME1"_s, u"S"_s, {u"3"_s, u"x' OR '1'='1"_s});
    const basDispatch::TargetSql sql = MakeSendTargetSql(c, 7, 0, true);
    // With method "3" (equality), only address 1 matches, so the count is 1 rather than both rows.
    EXPECT_EQ(c.scalar(sql.sql, sql.params).toInt(), 1);
}

}  // namespace
