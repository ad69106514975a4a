// Numbers ordered by a value in the program give the engine's own ORDER BY <value>, <number>.
#include "platform/db/KeyOrder.h"
#include "platform/db/tests/TempDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct CloseDb {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};

// The engine beside the layer, on the same file: V holds values of every storage class, as given, by number;
// M the members' numbers, in their own order.
class KeyOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        c = file.connect();
        sqlite3* opened = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file.path).constData(), &opened), SQLITE_OK);
        raw.reset(opened);
        exec("CREATE TABLE V (N INTEGER, X, T TEXT COLLATE NOCASE, R TEXT COLLATE RTRIM)");
        exec("CREATE TABLE M (N INTEGER)");
    }
    void exec(const QByteArray& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(raw.get(), sql.constData(), nullptr, nullptr, &message), SQLITE_OK) << message;
    }
    // Each literal at two numbers (times `spread`), the rows inserted out of number order; every one a member.
    void fill(const QStringList& literals, qint64 spread = 1) {
        exec("DELETE FROM V; DELETE FROM M");
        QStringList rows;
        for (qsizetype i = 0; i < literals.size(); ++i)
            rows << u"(%1, %2)"_s.arg((1000 - i) * spread).arg(literals[i]) << u"(%1, %2)"_s.arg((i + 1) * spread).arg(literals[i]);
        exec((u"INSERT INTO V (N, X) VALUES "_s + rows.join(u", "_s)).toUtf8());
        exec("INSERT INTO M SELECT N FROM V");
    }
    QList<int> engineOrder(const char* collation, bool descending) {
        const QByteArray sql = QByteArray("SELECT M.N FROM M LEFT JOIN V ON V.N = M.N ORDER BY V.X COLLATE ") + collation +
                               (descending ? " DESC" : "") + ", M.N";
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw.get(), sql.constData(), -1, &s, nullptr), SQLITE_OK);
        QList<int> out;
        while (sqlite3_step(s) == SQLITE_ROW) out << sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return out;
    }
    std::optional<QList<int>> ours(const char* collation, bool descending) {
        return db::sortedNumbers(c, u"SELECT N FROM M"_s, u"SELECT N, X FROM V"_s, QString::fromLatin1(collation),
                                 descending);
    }
    void expectEngineOrder() {
        for (const char* collation : {"BINARY", "NOCASE"})
            for (bool descending : {false, true}) {
                const std::optional<QList<int>> sorted = ours(collation, descending);
                ASSERT_TRUE(sorted.has_value());
                EXPECT_EQ(*sorted, engineOrder(collation, descending)) << collation << (descending ? " DESC" : "");
            }
    }

    TempDatabase file;
    db::Connection c;
    std::unique_ptr<sqlite3, CloseDb> raw;
};

TEST_F(KeyOrderTest, EveryStorageClassInTheEnginesOrder) {
    fill({
        u"NULL"_s, u"0"_s, u"0.0"_s, u"-0.0"_s, u"1"_s, u"-1"_s, u"2.5"_s, u"-2.5"_s, u"1e300"_s, u"-1e300"_s,
        u"9223372036854775807"_s, u"-9223372036854775808"_s, u"9223372036854775807.0"_s,
        u"9007199254740993"_s, u"9007199254740992.0"_s, u"9007199254740994.0"_s,  // beyond a double's 53 bits
        u"''"_s, u"'a'"_s, u"'A'"_s, u"'ab'"_s, u"'aB'"_s, u"'abc'"_s, u"'ABC'"_s, u"'abd'"_s, u"'abc '"_s,
        u"'[abc'"_s, u"'_abc'"_s, u"'Z'"_s, u"'z'"_s, u"'`'"_s,  // between and beside the cases
        u"'abcdefgh'"_s, u"'ABCDEFGHi'"_s, u"'abcdefghI'"_s, u"'abcdefghij'"_s, u"'abcdefg'"_s,  // eight bytes alike
        u"CAST(X'6100' AS TEXT)"_s, u"CAST(X'610062' AS TEXT)"_s,  // a zero byte inside a text
        u"'1'"_s, u"'10'"_s, u"'9'"_s, u"'佐藤'"_s, u"'ｻﾄｳ'"_s, u"'サトウ'"_s, u"'ＡＢＣ'"_s, u"'ａｂｃ'"_s, u"'Ä'"_s,
        u"'ä'"_s, u"X''"_s, u"X'00'"_s, u"X'0001'"_s, u"X'41'"_s, u"X'61'"_s, u"X'ff'"_s, u"X'6162636465666768ff'"_s,
    });
    expectEngineOrder();
}

TEST_F(KeyOrderTest, ManyValuesWithLongCommonBeginningsAndMembersWithoutOne) {
    // Names, numbers stored as text and as numbers, and Nulls, many alike in their first eight bytes.
    QRandomGenerator random(20261216);
    const QString stems[] = {u"Yamada Tarou"_s, u"yamada taro"_s, u"YAMADA"_s, u"山田太郎"_s, u"Suzuki"_s, u""_s};
    QStringList literals;
    for (int i = 0; i < 400; ++i) {
        switch (random.bounded(5)) {
            case 0: literals << u"NULL"_s; break;
            case 1: literals << QString::number(random.bounded(-50, 50)); break;
            case 2: literals << QString::number(random.bounded(-50, 50) / 4.0, 'g', 17); break;
            default: {
                QString text = stems[random.bounded(6)];
                for (int k = random.bounded(4); k > 0; --k) text += QChar(u"aAbB 1"[random.bounded(6)]);
                literals << u"'"_s + text + u"'"_s;
            }
        }
    }
    // Numbers close together (looked up in a table) and far apart (in a hash).
    for (qint64 spread : {1, 1000003}) {
        SCOPED_TRACE(spread);
        fill(literals, spread);
        expectEngineOrder();
        // A part of them as members, some twice, with members that have no value and numbers that are
        // none of a whole number's.
        exec("DELETE FROM M WHERE N % 3 = 0; INSERT INTO M SELECT N FROM V WHERE N % 7 = 0;"
             "INSERT INTO M VALUES (-5), (0), (2000000000), (-2147483648), (2147483647)");
        exec("INSERT INTO V (N, X) VALUES (NULL, 'a'), ('x', 'b'), (2.5, 'c'), (4294967297, 'd')");
        expectEngineOrder();
    }
}

TEST_F(KeyOrderTest, ANumberWithTwoValuesIsLeftToTheEngine) {
    exec("INSERT INTO V (N, X) VALUES (1, 'b'), (2, 'a'), (1, 'c'); INSERT INTO M VALUES (1), (2)");
    EXPECT_FALSE(ours("BINARY", false).has_value());
    exec("DELETE FROM V WHERE X = 'c'");
    EXPECT_EQ(ours("BINARY", false), (QList<int>{2, 1}));
}

TEST_F(KeyOrderTest, OtherCollationsAreLeftToTheEngine) {
    exec("INSERT INTO V (N, X, T, R) VALUES (1, 'b', 'b', 'b'), (2, 'a', 'a', 'a')");
    EXPECT_FALSE(db::sortedNumbers(c, u"SELECT N FROM V"_s, u"SELECT N, R FROM V"_s, u"RTRIM"_s, false).has_value());
    EXPECT_EQ(c.columnCollation(u"V"_s, u"T"_s), u"NOCASE"_s);
    EXPECT_EQ(c.columnCollation(u"v"_s, u"r"_s), u"RTRIM"_s);
    EXPECT_EQ(c.columnCollation(u"V"_s, u"X"_s), u"BINARY"_s);
    EXPECT_TRUE(c.columnCollation(u"V"_s, u"NOPE"_s).isEmpty());
    EXPECT_TRUE(c.columnCollation(u"NOPE"_s, u"X"_s).isEmpty());
    // The layer's own text columns compare without case.
    c.execute(u"CREATE TABLE J (K LONG, S TEXT(10), D DATE)"_s);
    EXPECT_EQ(c.columnCollation(u"J"_s, u"S"_s), u"NOCASE"_s);
    EXPECT_EQ(c.columnCollation(u"J"_s, u"D"_s), u"BINARY"_s);
}

}  // namespace
