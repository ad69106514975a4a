/*
 * Tests addressstore's add, update and remove, and NewAddressWriter, against a book built with the
 * sample fields. The row helper reads ADDRESS and ADDRESS_INFO back as one joined row and turns it
 * into a '|'-joined text, so each check compares all eight columns at once. The cases cover how
 * dates and numbers are converted, and how empty values are handled. They also cover refused
 * values, which must leave both tables untouched. The last test checks the dateOf and numberOf
 * readers on their own.
 */
#include "addressbook/AddressStore.h"
#include "addressbook/NewAddressWriter.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using addressstore::FieldValue;

namespace {

class AddressStoreTest : public ::testing::Test {
protected:
    void SetUp() override { c = db::Connection(testing_books::makeBook(dir, u"a.lmdb"_s)); }
    // NAME1 T(20), NAME2 T(20), MAIL1 T(100), BIRTH D, AGE N, DM B, NOTE M
    QList<FieldValue> entry(const QString& name1, const QString& birth, const QString& age, bool dm,
                            const QString& note = QString()) {
        // DM passes its value in the bool member and leaves its text empty. Every other entry
        // passes its value as text with the bool false.
        return {{u"NAME1"_s, u"T"_s, name1, false}, {u"NAME2"_s, u"T"_s, QString(), false},
                {u"MAIL1"_s, u"T"_s, u"a'b@example.jp"_s, false}, {u"BIRTH"_s, u"D"_s, birth, false},
                {u"AGE"_s, u"N"_s, age, false}, {u"DM"_s, u"B"_s, QString(), dm}, {u"NOTE"_s, u"M"_s, note, false}};
    }
    QString row(int no) {
        // The LEFT JOIN starts from ADDRESS_INFO. An address without an ADDRESS_INFO row therefore
        // gives "none", even when its ADDRESS row exists.
        db::Recordset rs = c.query(u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "
                                   u"WHERE I.ADDRESS_NO = ?"_s,
                                   {no});
        if (rs.eof()) return u"none"_s;
        QStringList v;
        for (const QString& f : {u"MARK"_s, u"NAME1"_s, u"NAME2"_s, u"MAIL1"_s, u"BIRTH"_s, u"AGE"_s, u"DM"_s, u"NOTE"_s})
            v << (rs.value(f).isNull() ? u"<null>"_s : rs.text(f));
        return v.join(u'|');
    }
    QTemporaryDir dir;
    db::Connection c;
};

TEST_F(AddressStoreTest, AddWritesBothRows) {
    addressstore::add(c, 1, entry(u"山田"_s, u"2004/9/8"_s, u" 42.5 "_s, true, u"line1\r\nline2"_s));
    // The date comes back zero-padded in yyyy/MM/dd form. The number has lost its outer spaces,
    // and the memo keeps its CRLF.
    EXPECT_EQ(row(1), u"False|山田||a'b@example.jp|2004/09/08|42.5|True|line1\r\nline2"_s);
    EXPECT_EQ(c.scalar(u"SELECT CREATE_DATE FROM ADDRESS_INFO WHERE ADDRESS_NO = 1"_s).toString(),
              QDate::currentDate().toString(u"yyyy/MM/dd"_s));
    // Empty dates and numbers store nothing; the date mask stores nothing either.
    addressstore::add(c, 2, entry(QString(), u"    /  /  "_s, u"  "_s, false));
    // The text fields given no value read back empty, not "<null>". The date and number read back
    // as nulls.
    EXPECT_EQ(row(2), u"False|||a'b@example.jp|<null>|<null>|False|"_s);
}

TEST_F(AddressStoreTest, UpdateKeepsWhatIsLeftEmpty) {
    addressstore::add(c, 5, entry(u"山田"_s, u"2000-01-31"_s, u"30"_s, true, u"memo"_s));
    // MARK is set directly, to check that update leaves it alone.
    c.execute(u"UPDATE ADDRESS_INFO SET MARK = TRUE WHERE ADDRESS_NO = 5"_s);
    addressstore::update(c, 5, entry(QString(), QString(), QString(), false, QString()));
    // The empty date and number keep 2000/01/31 and 30, and the dash-form date was stored in slash
    // form. The text and memo fields are cleared, and DM becomes False.
    EXPECT_EQ(row(5), u"True|||a'b@example.jp|2000/01/31|30|False|"_s);
    // Updating an address number that has no row throws instead of doing nothing.
    EXPECT_THROW(addressstore::update(c, 6, entry(u"x"_s, QString(), QString(), false)), db::Error);
}

TEST_F(AddressStoreTest, AFailedSaveWritesNothing) {
    addressstore::add(c, 1, entry(u"既存"_s, QString(), u"1"_s, false));
    const struct {
        QList<FieldValue> values;
    } bad[] = {
        {entry(u"x"_s, QString(), u"abc"_s, false)},               // not a number
        {entry(u"x"_s, u"2023/02/30"_s, QString(), false)},        // no such day
        {entry(u"x"_s, u"yesterday"_s, QString(), false)},
        {entry(QString(21, u'長'), QString(), QString(), false)},  // too long for the column
        {{{u"NAME1 = 'x', AGE"_s, u"T"_s, u"y"_s, false}}},         // no field of the book
    };
    for (const auto& b : bad) {
        // After each refused add, neither table has a row for address 2, and ADDRESS still holds
        // one row.
        EXPECT_THROW(addressstore::add(c, 2, b.values), db::Error);
        EXPECT_EQ(row(2), u"none"_s);
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM ADDRESS"_s).toInt(), 1);
        EXPECT_THROW(addressstore::update(c, 1, b.values), db::Error);
        // After each refused update, address 1 reads exactly as it was first saved.
        EXPECT_EQ(row(1), u"False|既存||a'b@example.jp|<null>|1|False|"_s);
    }
    // An address number already in use is refused, and the existing row stays as it was.
    EXPECT_THROW(addressstore::add(c, 1, entry(u"dup"_s, QString(), QString(), false)), db::Error);  // taken
    EXPECT_EQ(row(1), u"False|既存||a'b@example.jp|<null>|1|False|"_s);
}

// One writer kept for many addresses (an import's): each address with its own columns.
TEST_F(AddressStoreTest, AWriterKeptForManyAddressesWritesEachWithItsOwnColumns) {
    // Each add takes its own column list. A column left out of one call is null for that address
    // and is not carried over from the call before: address 2 has no AGE although address 1 had
    // one.
    addressstore::NewAddressWriter writer(c);
    writer.add(1, {{u"NAME1"_s, u"甲"_s}, {u"AGE"_s, 1.0}});
    writer.add(2, {{u"NAME1"_s, u"乙"_s}});
    writer.add(3, {{u"NAME1"_s, u"丙"_s}, {u"AGE"_s, 3.0}});
    writer.add(4, {});
    // group_concat over the ordered subquery joins all rows into one text, and coalesce shows
    // nulls as "-".
    EXPECT_EQ(c.scalar(u"select group_concat(address_no||':'||coalesce(name1,'-')||':'||coalesce(age,'-'),' ') "
                       u"from (select * from address order by address_no)"_s)
                  .toString(),
              u"1:甲:1.0 2:乙:- 3:丙:3.0 4:-:-"_s);
    // Every address written, including the empty one, got an ADDRESS_INFO row with MARK 0 and a
    // creation date.
    EXPECT_EQ(c.scalar(u"select count(*) from address_info where mark=0 and create_date is not null"_s).toInt(), 4);
    // A refused ADDRESS_INFO row takes its ADDRESS row back out; a refused ADDRESS row writes nothing.
    c.execute(u"insert into address_info(address_no,mark,create_date) values(5,0,'2020/01/01')"_s);
    EXPECT_THROW(writer.add(5, {{u"NAME1"_s, u"丁"_s}}), db::Error);
    EXPECT_EQ(c.scalar(u"select count(*) from address where address_no=5"_s).toInt(), 0);
    // A 21-character name is too long for NAME1's 20, so the ADDRESS insert fails and no
    // ADDRESS_INFO row is written.
    EXPECT_THROW(writer.add(6, {{u"NAME1"_s, QString(21, u'長')}}), db::Error);
    EXPECT_EQ(c.scalar(u"select count(*) from address_info where address_no=6"_s).toInt(), 0);
}

TEST_F(AddressStoreTest, RemoveDeletesBothRows) {
    addressstore::add(c, 1, entry(u"a"_s, QString(), QString(), false));
    addressstore::add(c, 2, entry(u"b"_s, QString(), QString(), false));
    // Removing address 1 must leave address 2 untouched.
    addressstore::remove(c, 1);
    EXPECT_EQ(row(1), u"none"_s);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM ADDRESS WHERE ADDRESS_NO = 1"_s).toInt(), 0);
    EXPECT_NE(row(2), u"none"_s);
}

TEST(TypedValues, DatesAndNumbers) {
    // Each text is read both as a date and as a number. An empty QVariant means the reader refuses
    // the text. Dates accept a slash or a dash, one- or two-digit months and days, and an optional
    // time given to the minute or the second: "2004/9/8 13:05" gives 13:05. Numbers take a sign, a
    // leading dot and an exponent: "-1.5e3" gives -1500. Group commas, full-width digits, nan and
    // values beyond a double's range are refused.
    const struct {
        QString text;
        QVariant date, number;
    } cases[] = {
        {u"2004/09/08"_s, QDateTime(QDate(2004, 9, 8), QTime(0, 0)), {}},
        {u"2004/9/8 13:05"_s, QDateTime(QDate(2004, 9, 8), QTime(13, 5)), {}},
        {u"2004-09-08"_s, QDateTime(QDate(2004, 9, 8), QTime(0, 0)), {}},
        {u"2004/13/01"_s, {}, {}},
        // The reader's edges: outer blanks (any kind) go, inner ones are ASCII, the time's minutes and
        // seconds have two digits, the year four.
        {u"\u3000 2004/9/8 \t"_s, QDateTime(QDate(2004, 9, 8), QTime(0, 0)), {}},
        {u"2004/9/8\t7:05:09"_s, QDateTime(QDate(2004, 9, 8), QTime(7, 5, 9)), {}},
        {u"2004/9/8\u30007:05"_s, {}, {}},
        {u"2004/9/8 7:5"_s, {}, {}},
        {u"2004/9/8 7:05:9"_s, {}, {}},
        {u"2004/9/8 24:00"_s, {}, {}},
        {u"2004/9/8 7:05 "_s, QDateTime(QDate(2004, 9, 8), QTime(7, 5)), {}},
        {u"2004/9/8 7:05 x"_s, {}, {}},
        {u"2004/9/8T07:05"_s, {}, {}},
        {u"02004/9/8"_s, {}, {}},
        {u"204/9/8"_s, {}, {}},
        {u"2004/009/8"_s, {}, {}},
        {u"2004/9/"_s, {}, {}},
        {u"２００４/9/8"_s, {}, {}},
        {u"12"_s, {}, 12.0},
        {u"-1.5e3"_s, {}, -1500.0},
        {u".5"_s, {}, 0.5},
        {u"1,000"_s, {}, {}},
        {u"１２"_s, {}, {}},
        {u"nan"_s, {}, {}},
        {u"1e999"_s, {}, {}},
    };
    for (const auto& k : cases) {
        // The expected QVariant holds a QDateTime or a double, so the result must come back in
        // that type as well as with that value.
        EXPECT_EQ(addressstore::dateOf(k.text), k.date) << k.text.toStdString();
        EXPECT_EQ(addressstore::numberOf(k.text), k.number) << k.text.toStdString();
    }
}

}  // namespace
