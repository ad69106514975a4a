#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/tests/TransferFixture.h"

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

TEST_F(ErrorFile, LinesAreCp932JoinedAndEndedByCrLf) {
    const QString path = QDir(xfer::dataFolder()).filePath(u"20050131060553.CSV"_s);
    xfer::state().ErrorFilePath = path;
    EXPECT_FALSE(QFileInfo::exists(path));  // nothing before the first rejected record
    EXPECT_FALSE(xfer::append_error_line(u"x"_s));  // appending never makes the file

    ASSERT_TRUE(xfer::create_error_file(path));
    EXPECT_EQ(bytesOf(path), QByteArray());
    ASSERT_TRUE(xfer::append_error_line(xfer::errorLine({u"A"_s, u"B"_s, u"C"_s})));
    ASSERT_TRUE(xfer::create_error_file(path));  // the file of the run is kept as it is
    ASSERT_TRUE(xfer::append_error_line(xfer::errorLine({u"山田,太郎"_s, QString(), u"\"ｶﾅ\""_s, u"😀"_s})));
    EXPECT_EQ(bytesOf(path), QByteArray("A,B,C\r\n"
                                        "\x8E\x52\x93\x63,\x91\xBE\x98\x59,,\"\xB6\xC5\",?\r\n"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(ErrorFile, NeverWritesThroughALink) {
    const QString target = write(u"elsewhere.txt"_s, "keep");
    const QString path = QDir(xfer::dataFolder()).filePath(u"20050131060553.CSV"_s);
    ASSERT_TRUE(QFile::link(target, path));
    xfer::state().ErrorFilePath = path;
    EXPECT_FALSE(xfer::create_error_file(path));
    EXPECT_FALSE(xfer::append_error_line(u"A"_s));
    EXPECT_EQ(bytesOf(target), QByteArray("keep"));
}

}  // namespace
