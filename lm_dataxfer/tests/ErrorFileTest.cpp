#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/sources/SourceReader.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

class ErrorFile : public TransferFixture {};

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(ErrorFile, NamedByTheRunStart) {
    EXPECT_EQ(xfer::errorFileName(QDateTime(QDate(2005, 1, 31), QTime(6, 5, 53))), u"20050131060553.CSV"_s);
    EXPECT_EQ(xfer::errorFileName(QDateTime(QDate(2024, 12, 9), QTime(23, 0, 7))), u"20241209230007.CSV"_s);
}

// Each line a comma-separated record (a value holding a comma, a quote or a line break quoted, its quotes
// doubled), CP932 ("?" for what it lacks, said to the caller), CR LF.
TEST_F(ErrorFile, LinesAreCp932RecordsEndedByCrLf) {
    const QString path = QDir(xfer::dataFolder()).filePath(u"20050131060553.CSV"_s);
    EXPECT_FALSE(QFileInfo::exists(path));  // nothing before the first rejected record
    EXPECT_FALSE(xfer::append_error_line(path, u"x"_s));  // appending never makes the file

    ASSERT_TRUE(xfer::create_error_file(path));
    EXPECT_EQ(bytesOf(path), QByteArray());
    bool replaced = true;
    ASSERT_TRUE(xfer::append_error_line(path, xfer::errorLine({u"A"_s, u"B"_s, u"C"_s}), &replaced));
    EXPECT_FALSE(replaced);
    ASSERT_TRUE(xfer::create_error_file(path));  // the file of the run is kept as it is
    ASSERT_TRUE(xfer::append_error_line(path, xfer::errorLine({u"山田,太郎"_s, QString(), u"\"ｶﾅ\""_s, u"😀"_s}), &replaced));
    EXPECT_TRUE(replaced);
    ASSERT_TRUE(xfer::append_error_line(path, xfer::errorLine({u"髙橋"_s, u"l1\r\nl2"_s, u"p\nq"_s, u"0123"_s}), &replaced));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(bytesOf(path), QByteArray("A,B,C\r\n"
                                        "\"\x8E\x52\x93\x63,\x91\xBE\x98\x59\",,\"\"\"\xB6\xC5\"\"\",?\r\n"
                                        "\xFB\xFC\x8B\xB4,\"l1\r\nl2\",\"p\nq\",0123\r\n"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The file reads back as the records rejected, "?" apart.
    sources::SourceReader reader;
    reader.open(path);
    QList<QStringList> read{{}};
    for (int f = 0; f < reader.fieldCount(); ++f) read[0] << reader.fieldName(f);
    for (reader.moveFirst(); !reader.eof(); reader.moveNext()) {
        QStringList row;
        for (int f = 0; f < reader.fieldCount(); ++f) row << reader.value(f).toString();
        read << row;
    }
    EXPECT_EQ(read, (QList<QStringList>{{u"A"_s, u"B"_s, u"C"_s},
                                        {u"山田,太郎"_s, QString(), u"\"ｶﾅ\""_s},
                                        {u"髙橋"_s, u"l1\r\nl2"_s, u"p\nq"_s}}));
}

TEST_F(ErrorFile, NeverWritesThroughALink) {
    const QString target = write(u"elsewhere.txt"_s, "keep");
    const QString path = QDir(xfer::dataFolder()).filePath(u"20050131060553.CSV"_s);
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_FALSE(xfer::create_error_file(path));
    EXPECT_FALSE(xfer::append_error_line(path, u"A"_s));
    EXPECT_EQ(bytesOf(target), QByteArray("keep"));
}

}  // namespace
