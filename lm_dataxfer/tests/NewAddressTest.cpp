#include "addressbook/AddressStore.h"
#include "lm_dataxfer/AddressWrites.h"
#include "lm_dataxfer/tests/RunFixture.h"
#include "platform/db/Error.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

// The record entry window and the import write a new address through one writer: the same value typed
// in the entry grid and read from a source gives the same rows.
class NewAddressTest : public RunFixture {
protected:
    // Every ADDRESS column but the number, and the ADDRESS_INFO row, with each value's storage class.
    QString rows(int no) {
        QStringList parts;
        db::Recordset columns = book.query(u"select * from address where address_no is null"_s);
        for (int i = 0; i < columns.fieldCount(); ++i) {
            const QString c = columns.fieldName(i);
            if (c.compare(u"ADDRESS_NO"_s, Qt::CaseInsensitive) != 0)
                parts << u"typeof(\"%1\")||':'||quote(\"%1\")"_s.arg(c);
        }
        QStringList out;
        db::Recordset a = book.query(u"select "_s + parts.join(u"||'|'||"_s) + u" from address where address_no=?"_s, {no});
        out << (a.eof() ? u"no address"_s : a.value(0).toString());
        db::Recordset i = book.query(u"select typeof(mark)||':'||quote(mark)||'|'||quote(create_date)||'|'||"
                                     u"quote(update_date)||'|'||quote(status) from address_info where address_no=?"_s,
                                     {no});
        out << (i.eof() ? u"no info"_s : i.value(0).toString());
        return out.join(u" / "_s);
    }
};

TEST_F(NewAddressTest, EntryAndImportWriteTheSameRows) {
    const struct {
        QString field, attr;
        QString typed;         // in the entry grid
        bool checked = false;  // a yes/no field's box
        QString source;        // in the source file
    } cases[] = {
        {u"NAME1"_s, u"T"_s, u"山田 O'Neil"_s, false, u"山田 O'Neil"_s},
        {u"BIRTH"_s, u"D"_s, u"2004/9/8"_s, false, u"2004/9/8"_s},
        {u"BIRTH"_s, u"D"_s, u"2004-09-08 13:05"_s, false, u"2004-09-08 13:05"_s},
        {u"AGE"_s, u"N"_s, u" 42.5 "_s, false, u" 42.5 "_s},
        {u"AGE"_s, u"N"_s, u"-1e3"_s, false, u"-1e3"_s},
        {u"NOTE"_s, u"M"_s, u"line1\r\nline2"_s, false, u"line1\r\nline2"_s},
        {u"DM"_s, u"B"_s, QString(), true, u"True"_s},
        {u"DM"_s, u"B"_s, QString(), false, u"False"_s},
        {u"BIRTH"_s, u"D"_s, QString(), false, QString()},  // Null
        {u"AGE"_s, u"N"_s, u"  "_s, false, u"  "_s},        // Null
    };
    int no = 0;
    for (const auto& c : cases) {
        const QString label = c.field + u" ["_s + c.source + u']';
        // Every address also has a mail address, so that no address is empty.
        const std::vector<xfer::MappingRow> mapping{mapped(u"MAIL1"_s), mapped(c.field)};
        const std::vector<QString> record{u"a@x.jp"_s, c.source};
        addressstore::add(book, ++no, {{u"MAIL1"_s, u"T"_s, u"a@x.jp"_s, false}, {c.field, c.attr, c.typed, c.checked}});
        const QString entry = rows(no);
        xfer::AddressWriter writer(book, mapping, fields);
        ASSERT_EQ(writer.insertAddress(++no, record), xfer::AddressWriter::Result::Written) << label.toStdString();
        EXPECT_EQ(rows(no), entry) << label.toStdString();
        ASSERT_EQ(writer.addAddress(++no, record), xfer::AddressWriter::Result::Written) << label.toStdString();
        EXPECT_EQ(rows(no), entry) << label.toStdString();
    }
    // The rows themselves, once: the number and the date typed, the mark false, created today.
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
    EXPECT_EQ(rows(4).section(u" / "_s, 1), u"integer:0|'"_s + today + u"'|NULL|NULL"_s);
    EXPECT_TRUE(rows(4).contains(u"text:'2004/09/08'"_s));
    EXPECT_TRUE(rows(7).contains(u"text:'2004/09/08 13:05:00'"_s));
    EXPECT_TRUE(rows(10).contains(u"real:42.5"_s));
}

// A writer kept for many addresses (an import) writes each with its own columns.
}  // namespace
