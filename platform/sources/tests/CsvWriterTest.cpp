/*
 * Tests that the CSV writer quotes a field only when it holds a comma, quote or line break,
 * doubling any quotes inside, and that its QString and UTF-8 overloads write the same text.
 * Records join their fields with commas, and a record of one empty field is still written as a
 * visible value. Text built from written records separated by CR LF must parse back through
 * parseCsv with the first record as field names, each value unchanged and each empty value read as
 * Null.
 */
#include "platform/sources/CsvReader.h"
#include "platform/sources/CsvWriter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The field rule to the character.
TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    // Each case pairs a value with the exact text expected; leading or trailing blanks, leading
    // zeros and single quotes are written as they stand.
    const struct {
        QString value, written;
    } cases[] = {
        {QString(), QString()},
        {u"plain text 123"_s, u"plain text 123"_s},
        {u" blanks kept "_s, u" blanks kept "_s},
        {u"0123"_s, u"0123"_s},
        {u"'single'"_s, u"'single'"_s},
        {u"ABC,Inc"_s, u"\"ABC,Inc\""_s},
        {u"1,234"_s, u"\"1,234\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"\""_s, u"\"\"\"\""_s},
        {u"\"quoted\""_s, u"\"\"\"quoted\"\"\""_s},
        {u"line1\r\nline2"_s, u"\"line1\r\nline2\""_s},
        {u"p\nq"_s, u"\"p\nq\""_s},
        {u"cr\r"_s, u"\"cr\r\""_s},
        {u"髙橋,\"①\"\n"_s, u"\"髙橋,\"\"①\"\"\n\""_s},
    };
    for (const auto& c : cases) {
        // Starting from "x" checks that the field is appended after existing text rather than
        // replacing it.
        QString out = u"x"_s;
        sources::appendCsvField(out, c.value);
        EXPECT_EQ(out, u"x"_s + c.written) << c.value.toStdString();
        QByteArray utf8 = "x";  // the same from UTF-8
        sources::appendCsvField(utf8, c.value.toUtf8());
        EXPECT_EQ(utf8, "x" + c.written.toUtf8()) << c.value.toStdString();
    }
}

TEST(CsvWriter, Records) {
    EXPECT_EQ(sources::csvRecord({u"A"_s, u"B"_s, u"C"_s}), u"A,B,C"_s);
    EXPECT_EQ(sources::csvRecord({u"a,b"_s, QString(), u"\"c\""_s}), u"\"a,b\",,\"\"\"c\"\"\""_s);
    // Two empty fields leave only their separator, so the whole record is ",".
    EXPECT_EQ(sources::csvRecord({QString(), QString()}), u","_s);
    EXPECT_EQ(sources::csvRecord({QString()}), u"\"\""_s);  // an empty line would be skipped
    EXPECT_EQ(sources::csvRecord({}), QString());
}

// What the writer writes, the reader reads back: every value as it was (Null for an empty one), every
// record one record, whatever commas, quotes and line breaks (CR LF, LF, CR) they hold.
TEST(CsvWriter, TheReaderReadsItBack) {
    const QList<QStringList> records{
        {u"名前"_s, u"メモ"_s, u"番号"_s},
        {u"ABC,Inc"_s, u"line1\r\nline2"_s, u"0123"_s},
        {u"He said \"hi\""_s, u"p\nq, \"r\""_s, u"1,234"_s},
        {u"\""_s, u"\r\n"_s, u",,,"_s},
        {u"\"a\",\"b\""_s, u"end\r"_s, u" x "_s},
        {QString(), QString(), u"z"_s},
        {u"髙橋"_s, u"\n\nblank lines inside\n\n"_s, QString()},
    };
    QString text;
    // Records are separated by CR LF, so line breaks inside values survive only because those
    // values are quoted.
    for (const QStringList& r : records) {
        sources::appendCsvRecord(text, r);
        text += u"\r\n"_s;
    }
    const sources::Table t = sources::parseCsv(text, u"t#csv"_s);
    EXPECT_EQ(t.fieldNames(), records[0]);
    // The first list becomes the field names, so seven lists give six records.
    ASSERT_EQ(t.recordCount(), records.size() - 1);
    for (qsizetype r = 1; r < records.size(); ++r) {
        for (qsizetype f = 0; f < 3; ++f) {
            SCOPED_TRACE(testing::Message() << r << ',' << f);
            // Record r - 1 here because records[0] was taken as the header.
            const QVariant v = t.value(r - 1, f);
            if (records[r][f].isEmpty())
                EXPECT_TRUE(v.isNull());
            else
                EXPECT_EQ(v.toString(), records[r][f]);
        }
    }
    // A one-column record of nothing stays a record.
    QString single;
    // The empty middle value must be written as a quoted empty field, or its line would be skipped
    // as blank.
    for (const QString& v : {u"a"_s, QString(), u"b"_s}) {
        sources::appendCsvRecord(single, {v});
        single += u"\r\n"_s;
    }
    const sources::Table one = sources::parseCsv(u"n\r\n"_s + single, u"t#csv"_s);
    ASSERT_EQ(one.recordCount(), 3);
    // Record 1 is the empty value, which reads back as Null.
    EXPECT_TRUE(one.value(1, 0).isNull());
    EXPECT_EQ(one.value(2, 0).toString(), u"b"_s);
}

}  // namespace
