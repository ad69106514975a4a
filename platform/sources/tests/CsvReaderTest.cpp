#include "platform/sources/CsvReader.h"
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using sources::SourceError;

namespace {

// A table as rows of texts, Null written as "<null>", for comparing whole tables at once. Each value is
// also read as text into one string kept per field, as a transfer run reads it, which must give the same.
QList<QStringList> rowsOf(const sources::Table& t) {
    QList<QStringList> rows{t.fieldNames()};
    std::vector<QString> kept(size_t(t.fieldCount()));
    for (qsizetype r = 0; r < t.recordCount(); ++r) {
        QStringList row;
        for (qsizetype f = 0; f < t.fieldCount(); ++f) {
            const QVariant& v = t.value(r, f);
            row << (v.isNull() ? u"<null>"_s : v.toString());
            QString& text = kept[size_t(f)];
            t.readText(r, f, text);
            EXPECT_EQ(text, sources::valueText(v)) << "record " << r << ", field " << f;
            EXPECT_EQ(text.isNull(), v.isNull()) << "record " << r << ", field " << f;
        }
        rows << row;
    }
    return rows;
}

struct Case {
    const char* what;
    QString text;
    QList<QStringList> rows;  // names first
};

TEST(CsvReader, ReadsTheRules) {
    const QList<Case> cases{
        {"plain, LF and a final line end", u"a,b\n1,2\n"_s, {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}},
        {"CR LF, no final line end", u"a,b\r\n1,2\r\n3,4"_s, {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}}},
        {"comma and quote inside quotes", u"a,b\n\"x,y\",\"say \"\"hi\"\"\"\n"_s,
         {{u"a"_s, u"b"_s}, {u"x,y"_s, u"say \"hi\""_s}}},
        {"line breaks inside quotes kept", u"a,b\n\"line1\r\nline2\",\"p\nq\"\nz,w\n"_s,
         {{u"a"_s, u"b"_s}, {u"line1\r\nline2"_s, u"p\nq"_s}, {u"z"_s, u"w"_s}}},
        {"\"\" alone is Null, \"\"\"\" one quote", u"a,b\n\"\",\"\"\"\"\n"_s, {{u"a"_s, u"b"_s}, {u"<null>"_s, u"\""_s}}},
        {"short lines padded with Null", u"a,b,c\n1\n1,2\n"_s,
         {{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, u"<null>"_s, u"<null>"_s}, {u"1"_s, u"2"_s, u"<null>"_s}}},
        {"a short line after a full one", u"a,b,c\n1,2,3\n4\n5,6\n"_s,
         {{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, u"2"_s, u"3"_s}, {u"4"_s, u"<null>"_s, u"<null>"_s}, {u"5"_s, u"6"_s, u"<null>"_s}}},
        {"long lines cut", u"a,b\n1,2,3,4\n"_s, {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}},
        {"blank lines skipped, also before the names", u"\n\r\na,b\n\n1,2\r\n\r\n\n3,4\n\n"_s,
         {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}}},
        {"a line of commas is a record of Nulls", u"a,b\n,\n"_s, {{u"a"_s, u"b"_s}, {u"<null>"_s, u"<null>"_s}}},
        {"leading zeros and postcodes stay text", u"zip,tel,n\n0600001,0312345678,007\n"_s,
         {{u"zip"_s, u"tel"_s, u"n"_s}, {u"0600001"_s, u"0312345678"_s, u"007"_s}}},
        {"blanks kept; a quote counts only at a value's start", u"a,b\n x , \"y \" \n"_s, {{u"a"_s, u"b"_s}, {u" x "_s, u" \"y \" "_s}}},
        {"a quote inside an unquoted value is text", u"a\n5\"3\n"_s, {{u"a"_s}, {u"5\"3"_s}}},
        {"empty names become F<n>", u",b,\n1,2,3\n"_s, {{u"F1"_s, u"b"_s, u"F3"_s}, {u"1"_s, u"2"_s, u"3"_s}}},
        {"names only", u"a,b\n"_s, {{u"a"_s, u"b"_s}}},
        {"empty file", u""_s, {{u"F1"_s}}},
        {"blank lines only", u"\r\n\n"_s, {{u"F1"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(sources::parseCsv(c.text, u"t#csv"_s)), c.rows);
    }
}

// A value's end is looked for many bytes at a time: values of every length up to 40, each line end and
// a comma at every place within those bytes, text after a closing quote, kanji before the end, all read
// exactly.
TEST(CsvReader, ValuesOfEveryLengthEndWhereTheyEnd) {
    const QString chars = u"abcdefghijklmnopqrstuvwxyz0123456789漢ｱ\"x"_s;
    for (const QString& end : {u"\r\n"_s, u"\n"_s, u"\r"_s}) {
        QString text = u"a,b,c"_s + end;
        QList<QStringList> expected{{u"a"_s, u"b"_s, u"c"_s}};
        for (int length = 1; length <= 40; ++length) {
            const QString value = chars.left(length);
            const QString quoted = u"\"q,"_s + end + u"\"\""_s + u'"' + value;  // text after the closing quote
            text += value + u',' + quoted + u',' + value.right(length % 7 + 1) + end;
            expected << QStringList{value, u"q,"_s + end + u'"' + value, value.right(length % 7 + 1)};
        }
        SCOPED_TRACE(end.size() == 2 ? "CR LF" : end == u"\n"_s ? "LF" : "CR");
        EXPECT_EQ(rowsOf(sources::parseCsv(text, u"t#csv"_s)), expected);
    }
}

TEST(CsvReader, RefusesAQuoteLeftOpen) {
    try {
        sources::parseCsv(u"a,b\n1,\"open\n2,3\n"_s, u"t#csv"_s);
        FAIL() << "no error";
    } catch (const SourceError& e) {
        EXPECT_EQ(e.reason(), SourceError::Reason::Damaged);
    }
}

class TextFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The file as saved an hour ago: a write now is a new time, however soon after the scan.
    static void savedEarlier(const QString& path) {
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), earlier, 0), 0);
    }
    SourceError::Reason refusal(const QString& path) {
        try {
            sources::readTextFile(path);
        } catch (const SourceError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            return e.reason();
        }
        ADD_FAILURE() << "read without error";
        return SourceError::Reason::Unreadable;
    }
    QTemporaryDir dir;
};

TEST_F(TextFiles, ReadsCp932) {
    const QString text = u"氏名,ｶﾅ,〒,備考\r\n山田 太郎,ﾔﾏﾀﾞ,060-0001,\"髙橋①, \"\"表\"\"\r\n～―\"\r\n"_s;
    const QString path = write(u"名簿.csv"_s, text::toCp932(text));
    const sources::Table t = sources::readTextFile(path);
    EXPECT_EQ(t.name, u"名簿#csv"_s);
    EXPECT_EQ(rowsOf(t), (QList<QStringList>{{u"氏名"_s, u"ｶﾅ"_s, u"〒"_s, u"備考"_s},
                                             {u"山田 太郎"_s, u"ﾔﾏﾀﾞ"_s, u"060-0001"_s, u"髙橋①, \"表\"\r\n～―"_s}}));
    // A backslash is a backslash, not a yen sign.
    const QString yen = write(u"path.txt"_s, QByteArrayLiteral("a\r\nC:\\data\\x\r\n"));
    const sources::Table y = sources::readTextFile(yen);
    EXPECT_EQ(y.name, u"path#txt"_s);
    EXPECT_EQ(y.value(0, 0).toString(), u"C:\\data\\x"_s);
}

TEST_F(TextFiles, RefusesWhatIsNotCp932) {
    EXPECT_EQ(refusal(write(u"utf8.csv"_s, u"氏名,住所\n山田,札幌\n"_s.toUtf8())), SourceError::Reason::NotCp932);
    // These UTF-8 bytes are also valid CP932 (as mojibake): refused all the same.
    ASSERT_TRUE(text::decodeCp932(u"氏名\n山田\n"_s.toUtf8()).has_value());
    EXPECT_EQ(refusal(write(u"utf8b.csv"_s, u"氏名\n山田\n"_s.toUtf8())), SourceError::Reason::NotCp932);
    EXPECT_EQ(refusal(write(u"bom.csv"_s, QByteArrayLiteral("\xEF\xBB\xBF") + u"氏名\n山田\n"_s.toUtf8())),
              SourceError::Reason::NotCp932);
    EXPECT_EQ(refusal(dir.filePath(u"none.csv"_s)), SourceError::Reason::Missing);
    EXPECT_EQ(refusal(write(u"open.csv"_s, QByteArrayLiteral("a\n\"x\n"))), SourceError::Reason::Damaged);
}

TEST_F(TextFiles, AsciiUtf8ReadsAlike) {
    // UTF-8 holding only ASCII is CP932 too.
    const sources::Table t = sources::readTextFile(write(u"ascii.csv"_s, QByteArrayLiteral("id,mail\n1,a@b.jp\n")));
    EXPECT_EQ(t.value(0, 1).toString(), u"a@b.jp"_s);
}

TEST(CsvReader, TableNames) {
    EXPECT_EQ(sources::textTableName(u"/d/list.csv"_s), u"list#csv"_s);
    EXPECT_EQ(sources::textTableName(u"/d/list.v2.TXT"_s), u"list.v2#txt"_s);
}

}  // namespace

// A file larger than the reader's buffer, read piece by piece: records and values across the pieces'
// edges (a character's two bytes, a quoted line break, a value longer than a piece), in order and out
// of it, read exactly as the same text parsed whole.
TEST_F(TextFiles, LargeFilesReadPieceByPiece) {
    QString text = u"番号,氏名,備考\r\n"_s;
    QList<QStringList> expected{{u"番号"_s, u"氏名"_s, u"備考"_s}};
    const QString huge = QString(u"長"_s).repeated(300000);  // 600 KB of CP932: longer than a piece
    for (int i = 0; i < 40000; ++i) {
        const QString name = u"山田%1"_s.arg(i) + (i % 3 ? u"ｱ"_s : u"髙"_s);
        QString note;
        if (i % 97 == 0) note = u"改行\r\nと\"\"引用\"\""_s;
        if (i == 20000) note = huge;
        text += QString::number(i) + u',' + name + u',' + (note.isEmpty() ? QString() : u'"' + note + u'"') + u"\r\n"_s;
        if (i % 13 == 0) text += u"\r\n"_s;  // blank lines between records
        expected << QStringList{QString::number(i), name, note.isEmpty() ? u"<null>"_s : QString(note).replace(u"\"\""_s, u"\""_s)};
    }
    const QString path = write(u"large.csv"_s, text::toCp932(text));
    const sources::Table t = sources::readTextFile(path);
    ASSERT_EQ(t.recordCount(), 40000);
    EXPECT_EQ(rowsOf(t), expected);
    for (qsizetype r : {qsizetype(39999), qsizetype(20000), qsizetype(0), qsizetype(12345), qsizetype(12344), qsizetype(64)}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.value(r, 0).toString(), expected[r + 1][0]);
        EXPECT_EQ(t.value(r, 2).isNull(), expected[r + 1][2] == u"<null>"_s);
    }
    EXPECT_EQ(t.value(20000, 2).toString(), huge);
}

// A caller that noted where records were reads them again going forward in steps of any length (one, past
// the next noted place, across several) and back: each step reaches its own record, blank lines and
// quoted line breaks between them included.
TEST_F(TextFiles, StepsForwardAndBackReachTheirRecords) {
    QString text = u"no,note\r\n"_s;
    for (int i = 0; i < 1000; ++i) {
        text += QString::number(i) + (i % 7 ? u",x\r\n"_s : u",\"a\r\nb\"\r\n"_s);
        if (i % 11 == 0) text += u"\r\n"_s;
    }
    const sources::Table t = sources::readTextFile(write(u"steps.csv"_s, text::toCp932(text)));
    ASSERT_EQ(t.recordCount(), 1000);
    for (int step : {1, 2, 63, 64, 65, 130, 999}) {
        for (int r = 3; r < 1000; r += step) {
            ASSERT_EQ(t.value(r, 0).toString(), QString::number(r)) << "step " << step;
            ASSERT_EQ(t.value(r, 1).toString(), r % 7 ? u"x"_s : u"a\r\nb"_s) << "step " << step;
        }
        ASSERT_EQ(t.value(2, 0).toString(), u"2"_s) << "back, step " << step;
    }
}

TEST_F(TextFiles, PairsAndQuotesAcrossThePiecesOfTheScan) {
    // "漢" is 0x8A 0xBF: its first byte at the piece's last byte, then a quote left open far on.
    constexpr int kPiece = 1 << 20;
    QByteArray bytes = "a,b\r\n";
    while (bytes.size() < kPiece - 1 - 2) bytes += "x,";
    bytes += "1,";
    bytes += "\x8a\xbf\r\n";
    ASSERT_EQ(bytes.indexOf("\x8a\xbf"), kPiece - 1);
    const sources::Table ok = sources::readTextFile(write(u"pair.csv"_s, bytes + "z,w\r\n"));
    EXPECT_EQ(ok.value(ok.recordCount() - 1, 0).toString(), u"z"_s);
    EXPECT_EQ(refusal(write(u"open.csv"_s, bytes + "z,\"w\r\n" + QByteArray(3 * kPiece, 'q'))), SourceError::Reason::Damaged);
    EXPECT_EQ(refusal(write(u"late.csv"_s, bytes + QByteArray("q,").repeated(kPiece) + "\x81")), SourceError::Reason::NotCp932);
}

TEST_F(TextFiles, AFileThatShrinksAfterOpeningEndsThere) {
    QByteArray bytes = "a,b\r\n";
    for (int i = 0; i < 200000; ++i) bytes += QByteArray::number(i) + ",v\r\n";
    const QString path = write(u"shrink.csv"_s, bytes);
    const sources::Table t = sources::readTextFile(path);
    ASSERT_EQ(t.recordCount(), 200000);
    QFile::resize(path, 100);
    EXPECT_TRUE(t.value(199999, 0).isNull());  // nothing there any more: Null, no crash
    QFile::remove(path);
    EXPECT_TRUE(t.value(70000, 0).isNull());  // gone: Null
}

namespace {

constexpr qsizetype kPiece = qsizetype(256) << 10;  // what the scan reads at a time, and the walk's buffer
constexpr qsizetype kMiB = qsizetype(1) << 20;

// A text whose record `line` has its byte at `at` as the last byte of the first piece: the names, records of
// filler before it, three records after it.
QByteArray withByteAtThePieceEnd(const QByteArray& line, qsizetype at) {
    QByteArray bytes = "a,b\r\n";
    const qsizetype before = kPiece - 1 - at;
    while (before - bytes.size() >= 200) bytes += "x," + QByteArray(95, 'f') + "\r\n";
    bytes += "x," + QByteArray(before - bytes.size() - 4, 'g') + "\r\n";
    bytes += line;
    for (int i = 0; i < 3; ++i) bytes += "z,w\r\n";
    return bytes;
}

}  // namespace

// Each of the text's constructs with the edge of a piece inside it: the scan reads the file a piece at a
// time, and the walk's buffer ends there too. The record reads as written, the records around it too.
TEST_F(TextFiles, ConstructsAcrossThePieceEdge) {
    const struct {
        const char* what;
        QByteArray line;
        qsizetype at;  // the byte of line at the piece's end
        QString first, second;
    } cases[] = {
        {"CR LF split", "p,q\r\n", 3, u"p"_s, u"q"_s},
        {"CR LF split after a pair", "p,\x8a\xbf\r\n", 4, u"p"_s, u"漢"_s},
        {"a pair split", "p,\x8a\xbf\xb1\r\n", 2, u"p"_s, u"漢ｱ"_s},
        {"a doubled quote split", "\"ab\"\"cd\",q\r\n", 3, u"ab\"cd"_s, u"q"_s},
        {"a quoted CR LF split", "\"l1\r\nl2\",q\r\n", 3, u"l1\r\nl2"_s, u"q"_s},
        {"a closing quote then text split", "\"ab\"cd,q\r\n", 3, u"abcd"_s, u"q"_s},
        {"a comma split", "p,q\r\n", 1, u"p"_s, u"q"_s},
        {"a value across the edge", "p,\x8a\xbf" "0123456789\xb1\xb2\r\n", 6, u"p"_s, u"漢0123456789ｱｲ"_s},
        {"an empty quoted value split", "\"\",q\r\n", 0, u"<null>"_s, u"q"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = withByteAtThePieceEnd(c.line, c.at);
        ASSERT_EQ(bytes.indexOf(c.line), kPiece - 1 - c.at);
        const sources::Table t = sources::readTextFile(write(u"edge.csv"_s, bytes));
        const QList<QStringList> rows = rowsOf(t);
        // The same text parsed whole in memory, where nothing has an edge.
        EXPECT_EQ(rows, rowsOf(sources::parseCsv(text::fromCp932(bytes), u"edge#csv"_s)));
        const qsizetype r = t.recordCount() - 4;
        ASSERT_GE(r, 0);
        EXPECT_EQ(rows[r + 1], (QStringList{c.first, c.second}));
        EXPECT_EQ(rows[r], (QStringList{u"x"_s, rows[r][1]}));
        EXPECT_EQ(rows.last(), (QStringList{u"z"_s, u"w"_s}));
    }
}

// Bytes that change after the scan (the file written over in place, past what the reader holds, at the
// same size) are never read: an unassigned pair, a lead byte before a closing quote, one around a doubled
// quote would mix with what the scan found. The records there read as Null and the text says it changed.
TEST_F(TextFiles, BytesChangedAfterTheScanAreNotRead) {
    QByteArray filler = "a,b,c\r\n";
    while (filler.size() < 2 * kMiB) filler += "x,y,z\r\n";
    const QByteArray before = filler + "1,\x8e\x52\x8a\xbf,\"x\x8a\xbf\"\r\n2,\"q\"\"\x8a\xbf\",z\r\n";
    QByteArray after = before;
    after.replace("\x8e\x52\x8a\xbf", "\x8e\x52\x85\x40");  // a pair no character has
    after.replace("x\x8a\xbf\"", "xy\x8a\"");                // a lead byte, then the quote
    after.replace("q\"\"\x8a\xbf", "q\"\"\x85\x40");
    ASSERT_EQ(after.size(), before.size());
    const QString path = write(u"changed.csv"_s, before);
    savedEarlier(path);
    const sources::Table t = sources::readTextFile(path);
    const qsizetype r = t.recordCount() - 2;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));  // the same file, not a new one in its place
        ASSERT_EQ(f.write(after), after.size());
    }
    for (qsizetype record : {r, r + 1})
        for (int field : {0, 1, 2}) EXPECT_TRUE(t.value(record, field).isNull()) << record << ", " << field;
    QString kept = u"a string with room to spare"_s;
    t.readText(r, 1, kept);
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(t.text->changed(), sources::TextRecords::Change::Written);
    EXPECT_EQ(t.text->changeText(), u"内容が書き換えられました"_s);
}

// Values of every length around 512 bytes (a string's room grows and is reused across it), kanji and
// half-width katakana across that length, with a doubled quote or not, read exactly; a long value changed
// after the scan is not read, like a short one.
TEST_F(TextFiles, ValuesOfEveryLengthAroundFiveHundredBytes) {
    QString text = u"n,v,w\r\n"_s;
    QList<QStringList> expected{{u"n"_s, u"v"_s, u"w"_s}};
    for (int bytes = 500; bytes <= 520; ++bytes) {
        for (const QString& tail : {u"漢"_s, u"ｱ"_s, u"x"_s}) {
            const int tailBytes = tail == u"漢"_s ? 2 : 1;
            const QString value = QString(u'a').repeated(bytes / 3) + QString(u"長"_s).repeated((bytes - bytes / 3 - tailBytes) / 2) +
                                  QString(u'b').repeated((bytes - bytes / 3 - tailBytes) % 2) + tail;
            const QString quoted = value.left(bytes / 2) + u"\"\""_s + value.mid(bytes / 2);
            text += QString::number(bytes) + u',' + value + u",\""_s + quoted + u"\"\r\n"_s;
            expected << QStringList{QString::number(bytes), value, QString(quoted).replace(u"\"\""_s, u"\""_s)};
        }
    }
    EXPECT_EQ(rowsOf(sources::readTextFile(write(u"lengths.csv"_s, text::toCp932(text)))), expected);

    // Past what the reader holds: it reads the record from the file again.
    QByteArray before = "a,b\r\n";
    while (before.size() < 2 * kMiB) before += "x,y\r\n";
    const QByteArray value = QByteArray(600, 'q') + "\x8a\xbf", changed = QByteArray(600, 'q') + "\x85\x40";
    before += "z," + value + "\r\n";
    QByteArray after = before;
    after.replace(value, changed);  // a pair no character has
    const QString path = write(u"changed.csv"_s, before);
    savedEarlier(path);
    const sources::Table t = sources::readTextFile(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));  // the same file, written over in place
        ASSERT_EQ(f.write(after), after.size());
    }
    EXPECT_TRUE(t.value(t.recordCount() - 1, 1).isNull());
    EXPECT_EQ(t.text->changed(), sources::TextRecords::Change::Written);
}

// A file of several pieces is scanned in two halves at once, the second from the first line break past
// the middle. Whatever lies across the middle, it reads as the same text parsed whole, in order and out of
// it; what is refused is refused alike, an unclosed quote named by its place in the whole text.
TEST_F(TextFiles, LargeFilesScannedInTwoHalves) {
    const auto filler = [](qsizetype bytes, const QString& row) {
        QString text;
        for (int i = 0; text.size() * 2 < bytes; ++i) text += row.arg(i);
        return text;
    };
    const QString names = u"番号,氏名,備考\r\n"_s;
    const QString half = filler(5 * kMiB, u"%1,山田ｱ,\"a,\"\"b\"\"\"\r\n"_s);
    const QByteArray ascii = QByteArray("a,b\r\n") + QByteArray("x,y\r\n").repeated(kMiB);
    const QString plain = filler(kMiB / 4, u"%1,山田ｱ,備考\r\n"_s);  // no quotes
    const QString lines = u"\"長い\r\n"_s + filler(kMiB / 2, u"行%1\r\n"_s) + u"終\",x,y\r\n"_s;
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<SourceError::Reason> refusal;
    } cases[] = {
        {"records across the middle", text::toCp932(names + half + half), {}},
        {"a quoted value with line breaks across the middle", text::toCp932(names + half + lines + half), {}},
        {"ASCII, then half-width kana: not UTF-8", ascii + "\xb1,b\r\n", {}},
        {"ASCII, then UTF-8", ascii + u"漢,b\r\n"_s.toUtf8(),
         SourceError::Reason::NotCp932},
        {"a byte no CP932 has in the second half", text::toCp932(names + half + half) + "\x85\x40\r\n", SourceError::Reason::NotCp932},
        {"a quote left open in the second half", text::toCp932(names + half + half + u"9,\"開いた\r\n"_s + plain),
         SourceError::Reason::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(u"halves.csv"_s, c.bytes);
        if (c.refusal) {
            EXPECT_EQ(refusal(path), *c.refusal);
            continue;
        }
        const sources::Table t = sources::readTextFile(path);
        const QList<QStringList> rows = rowsOf(t);
        const sources::Table whole = sources::parseCsv(text::fromCp932(c.bytes), u"halves#csv"_s);
        ASSERT_EQ(t.recordCount(), whole.recordCount());
        EXPECT_EQ(rows, rowsOf(whole));
        for (qsizetype r : {t.recordCount() - 1, t.recordCount() / 2 + 63, t.recordCount() / 2, qsizetype(1), t.recordCount() / 2 - 1}) {
            for (qsizetype f = 0; f < t.fieldCount(); ++f) EXPECT_EQ(t.value(r, f), whole.value(r, f)) << r;
        }
    }
    // The unclosed quote's place counts the characters of both halves.
    const QString open = names + half + half + u"9,\"開いた\r\n"_s + plain;
    try {
        sources::readTextFile(write(u"open.csv"_s, text::toCp932(open)));
        ADD_FAILURE() << "read without error";
    } catch (const SourceError& e) {
        EXPECT_TRUE(e.message().contains(u"(%1 文字目)"_s.arg(open.indexOf(u"\"開いた"_s) + 1))) << e.message().toStdString();
    }
}
