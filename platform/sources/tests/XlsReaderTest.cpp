#include "platform/sources/SourceReader.h"
#include "platform/sources/XlsReader.h"
#include "platform/sources/testing/Workbooks.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <QTemporaryDir>

#include <random>

using namespace Qt::StringLiterals;
using sources::SourceError;
using sources::testing::Formula;

namespace {

// The workbooks are made once for all tests: each LibreOffice run takes seconds.
class Workbooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        if (sources::testing::soffice().isEmpty()) return;
        const QList<QVariant> header{u"郵便番号"_s, u"日付"_s, u"日時"_s, u"数"_s, u"可否"_s, u"式"_s, u"式文字"_s,
                                     u"式誤り"_s, QVariant(), u"式可否"_s};
        const QList<QVariant> first{u"0600001"_s,
                                    QDate(2005, 1, 31),
                                    QDateTime(QDate(2005, 1, 31), QTime(6, 5, 53)),
                                    12.5,
                                    true,
                                    QVariant::fromValue(Formula{u"of:=[.D2]*2"_s, 25.0}),
                                    QVariant::fromValue(Formula{u"of:=\"札\"&\"幌\""_s, u"札幌"_s}),
                                    QVariant::fromValue(Formula{u"of:=1/0"_s, QVariant()}),
                                    7.0,
                                    QVariant::fromValue(Formula{u"of:=[.D2]>10"_s, true})};
        const QList<QVariant> blank{QVariant(), QVariant()};
        const QList<QVariant> second{u"0010000"_s, QVariant(), QVariant(), -3.0, false};
        const QList<sources::testing::Sheet> sheets{
            {u"名簿"_s, {header, first, blank, second}},
            {u"空"_s, {}},
            {u"Sheet3"_s, {{u"id"_s, u"name"_s}, {1.0, u"a"_s}}},
            {u"見出しだけ"_s, {{u"x"_s, 2005.0}}},
        };
        // Texts as long as a cell takes, whose characters run on over several records of the file.
        const QList<sources::testing::Sheet> more{{u"長文"_s,
                                                   {{u"番号"_s, u"文"_s, u"時刻"_s, u"式日付"_s},
                                                    {1.0, QString(9000, u'長'), QTime(6, 5, 53),
                                                     QVariant::fromValue(Formula{u"of:=DATE(2005;1;31)"_s, QDate(2005, 1, 31)})},
                                                    {2.0, QString(32767, u'字'), QTime(0, 0)},
                                                    {3.0, QString(u"短い"_s + QString(20000, u'a')), QTime(23, 59, 59)}}}};
        path = dir->filePath(u"book.xls"_s);
        longPath = dir->filePath(u"long.xls"_s);
        problem = sources::testing::makeWorkbooks({{path, sheets}, {longPath, more}}, dir->filePath(u"work"_s));
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override {
        if (sources::testing::soffice().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    static inline QTemporaryDir* dir = nullptr;
    static inline QString path;
    static inline QString longPath;
    static inline QString problem;
};

TEST_F(Workbooks, SheetsInOrderWithTheirTypes) {
    const std::vector<sources::Table> t = sources::readWorkbook(path);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].name, u"名簿$"_s);
    EXPECT_EQ(t[1].name, u"空$"_s);
    EXPECT_EQ(t[2].name, u"Sheet3$"_s);
    EXPECT_EQ(t[3].name, u"見出しだけ$"_s);

    const sources::Table& s = t[0];
    EXPECT_EQ(s.fieldNames(), (QStringList{u"郵便番号"_s, u"日付"_s, u"日時"_s, u"数"_s, u"可否"_s, u"式"_s,
                                         u"式文字"_s, u"式誤り"_s, u"F9"_s, u"式可否"_s}));
    ASSERT_EQ(s.recordCount(), 2);  // the wholly empty row is skipped
    EXPECT_EQ(s.value(0, 0), QVariant(u"0600001"_s));
    EXPECT_EQ(s.value(0, 1), QVariant(QDate(2005, 1, 31)));
    EXPECT_EQ(s.value(0, 2), QVariant(QDateTime(QDate(2005, 1, 31), QTime(6, 5, 53))));
    EXPECT_EQ(s.value(0, 3), QVariant(12.5));
    EXPECT_EQ(s.value(0, 4), QVariant(true));
    EXPECT_EQ(s.value(0, 5), QVariant(25.0));
    EXPECT_EQ(s.value(0, 6), QVariant(u"札幌"_s));
    EXPECT_TRUE(s.value(0, 7).isNull());
    EXPECT_EQ(s.value(0, 8), QVariant(7.0));
    EXPECT_EQ(s.value(0, 9), QVariant(true));
    EXPECT_EQ(s.value(1, 0), QVariant(u"0010000"_s));
    EXPECT_EQ(s.value(1, 3), QVariant(-3.0));
    EXPECT_EQ(s.value(1, 4), QVariant(false));
    EXPECT_TRUE(s.value(1, 9).isNull());

    // An empty sheet: one unnamed column holding one Null.
    EXPECT_EQ(t[1].fieldNames(), QStringList{u"F1"_s});
    ASSERT_EQ(t[1].recordCount(), 1);
    EXPECT_TRUE(t[1].value(0, 0).isNull());

    EXPECT_EQ(t[2].value(0, 0), QVariant(1.0));
    // A heading that is a number is named by its text; a sheet of headings has no records.
    EXPECT_EQ(t[3].fieldNames(), (QStringList{u"x"_s, u"2005"_s}));
    EXPECT_EQ(t[3].recordCount(), 0);
}

TEST_F(Workbooks, LongTextsReadWholeAndDatesAndTimesByTheirFormat) {
    const std::vector<sources::Table> t = sources::readWorkbook(longPath);
    ASSERT_EQ(t.size(), 1u);
    const sources::Table& s = t[0];
    ASSERT_EQ(s.recordCount(), 3);
    EXPECT_EQ(s.value(0, 1), QVariant(QString(9000, u'長')));
    EXPECT_EQ(s.value(1, 1), QVariant(QString(32767, u'字')));
    EXPECT_EQ(s.value(2, 1), QVariant(QString(u"短い"_s + QString(20000, u'a'))));
    EXPECT_EQ(s.value(0, 2), QVariant(QTime(6, 5, 53)));
    EXPECT_EQ(s.value(1, 2), QVariant(QTime(0, 0)));
    EXPECT_EQ(s.value(2, 2), QVariant(QTime(23, 59, 59)));
    EXPECT_EQ(s.value(2, 0), QVariant(3.0));
    // A formula's stored number takes its cell's date format too.
    EXPECT_EQ(s.value(0, 3), QVariant(QDate(2005, 1, 31)));
    EXPECT_TRUE(s.value(1, 3).isNull());
}

TEST_F(Workbooks, ReaderWalksTheSheets) {
    sources::SourceReader r;
    r.open(path);
    EXPECT_TRUE(r.isWorkbook());
    EXPECT_EQ(r.recordSource(), u"名簿$"_s);
    ASSERT_TRUE(r.setRecordSource(u"Sheet3$"_s));
    EXPECT_EQ(r.fieldCount(), 2);
    EXPECT_EQ(r.value(1), QVariant(u"a"_s));
    EXPECT_FALSE(r.setRecordSource(u"Sheet3"_s));
    EXPECT_EQ(r.recordSource(), u"Sheet3$"_s);

    // Every cell read as text is the text its value shows, into strings kept from record to record.
    for (const QString& table : r.tableNames()) {
        ASSERT_TRUE(r.setRecordSource(table));
        std::vector<QString> kept(size_t(r.fieldCount()));
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            for (int f = 0; f < r.fieldCount(); ++f) {
                r.readText(f, kept[size_t(f)]);
                EXPECT_EQ(kept[size_t(f)], sources::valueText(r.value(f))) << table.toStdString() << " " << r.position() << " " << f;
            }
        }
    }
}

TEST_F(Workbooks, RefusesDamagedAndEncryptedBooks) {
    auto refusal = [](const QString& p) {
        try {
            sources::readWorkbook(p);
        } catch (const SourceError& e) {
            EXPECT_TRUE(e.message().contains(p));
            return e.reason();
        }
        ADD_FAILURE() << "read without error: " << p.toStdString();
        return SourceError::Reason::Unreadable;
    };
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    auto write = [&](const QString& name, const QByteArray& b) {
        const QString p = dir->filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return p;
    };
    EXPECT_EQ(refusal(write(u"text.xls"_s, "a,b\r\n1,2\r\n")), SourceError::Reason::Damaged);
    EXPECT_EQ(refusal(write(u"cut.xls"_s, bytes.left(bytes.size() / 3))), SourceError::Reason::Damaged);
    // A password-protected book carries a FILEPASS record among its first ones: the WRITEACCESS record
    // (type 0x5C, 112 bytes) is turned into one, which keeps every length of the file.
    QByteArray locked = bytes;
    const qsizetype at = locked.indexOf(QByteArrayLiteral("\x5C\x00\x70\x00"));
    ASSERT_GE(at, 0);
    locked[at] = 0x2F;
    EXPECT_EQ(refusal(write(u"locked.xls"_s, locked)), SourceError::Reason::Encrypted);
    // A sheet said to start past the end of the workbook: the first sheet entry (BOUNDSHEET, type 0x85,
    // 8 bytes and the two characters of "名簿") points nowhere.
    QByteArray lost = bytes;
    const qsizetype entry = lost.indexOf(QByteArrayLiteral("\x85\x00\x0C\x00"));
    ASSERT_GE(entry, 0);
    lost.replace(entry + 4, 4, QByteArrayLiteral("\xF0\xFF\xFF\x7F"));
    EXPECT_EQ(refusal(write(u"lost.xls"_s, lost)), SourceError::Reason::Damaged);
    // A sheet that claims more rows than a sheet has (its DIMENSIONS record, type 0x200, 14 bytes).
    QByteArray tall = bytes;
    const qsizetype dimensions = tall.indexOf(QByteArrayLiteral("\x00\x02\x0E\x00"));
    ASSERT_GE(dimensions, 0);
    tall.replace(dimensions + 8, 4, QByteArrayLiteral("\xFF\xFF\xFF\x7F"));
    EXPECT_EQ(refusal(write(u"tall.xls"_s, tall)), SourceError::Reason::Damaged);
    // An Excel 5.0/95 book's version in the first record.
    QByteArray older = bytes;
    const qsizetype bof = older.indexOf(QByteArrayLiteral("\x09\x08\x10\x00\x00\x06\x05\x00"));
    ASSERT_GE(bof, 0);
    older[bof + 5] = 0x05;
    EXPECT_EQ(refusal(write(u"excel95.xls"_s, older)), SourceError::Reason::Damaged);
    EXPECT_EQ(refusal(dir->filePath(u"none.xls"_s)), SourceError::Reason::Missing);
}

// Whatever bytes a damaged book holds, reading it ends: with its tables or refused, never a crash or a hang.
TEST_F(Workbooks, DamagedBytesNeverCrashTheReader) {
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString damaged = dir->filePath(u"damaged.xls"_s);
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        QByteArray b = bytes;
        for (int k = 0; k < 8; ++k) b[qsizetype(random() % quint32(b.size()))] = char(random());
        if (round % 3 == 0) b.truncate(qsizetype(random() % quint32(b.size())));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        try {
            sources::readWorkbook(damaged);
        } catch (const SourceError& e) {
            EXPECT_TRUE(e.reason() == SourceError::Reason::Damaged || e.reason() == SourceError::Reason::Encrypted)
                << round << ": " << e.message().toStdString();
        }
    }
}

}  // namespace

// Values as a preview shows them; dates are written by hand for the usual years and by Qt otherwise.
TEST(ValueText, ShowsEachTypeAsAListDoes) {
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), u""_s},
        {QVariant(12.5), u"12.5"_s},
        {QVariant(1234567890123.0), u"1234567890123"_s},
        {QVariant(true), u"True"_s},
        {QDate(2005, 1, 31), u"2005/01/31"_s},
        {QDate(1900, 12, 1), u"1900/12/01"_s},
        {QDate(9999, 9, 9), u"9999/09/09"_s},
        {QDate(999, 3, 4), u"0999/03/04"_s},
        {QDate(12000, 3, 4), u"12000/03/04"_s},  // beyond what the system's date text writes: Qt's own
        {QDate(), u""_s},
        {QDateTime(QDate(2024, 10, 2), QTime(0, 0)), u"2024/10/02"_s},
        {QDateTime(QDate(2024, 10, 2), QTime(6, 5, 53)), u"2024/10/02 6:05:53"_s},
        {QTime(18, 0, 1), u"18:00:01"_s},
        {u"札幌"_s, u"札幌"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(sources::valueText(c.value), c.text) << c.text.toStdString();
}
