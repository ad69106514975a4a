#include "platform/sources/SourceReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using sources::Kind;

namespace {

TEST(SourceKind, ByTheFirstExtensionFoundAnywhere) {
    const QList<std::pair<QString, Kind>> cases{
        {u"/d/list.csv"_s, Kind::Csv},           {u"/d/list.CSV"_s, Kind::Csv},
        {u"/d/list.txt"_s, Kind::Text},          {u"/d/book.xls"_s, Kind::Workbook},
        {u"/old.xls/list.csv"_s, Kind::Workbook}, {u"/d/a.csv.txt"_s, Kind::Csv},
        {u"/d/book.xlsx"_s, Kind::Workbook},     {u"/d/list.dat"_s, Kind::None},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(sources::kindOf(path), kind) << path.toStdString();
}

TEST(SourceKind, GeneratedNames) {
    EXPECT_TRUE(sources::isGeneratedName(QString(), 1));
    EXPECT_TRUE(sources::isGeneratedName(u"F3"_s, 3));
    EXPECT_FALSE(sources::isGeneratedName(u"F3"_s, 2));
    EXPECT_TRUE(sources::isGeneratedName(u"NoName7"_s, 1));
    EXPECT_FALSE(sources::isGeneratedName(u"氏名"_s, 1));
}

TEST(SourceReader, CursorMovesLikeARecordset) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\n1,2\n3,4\n");
    f.close();

    sources::SourceReader r;
    r.open(path);
    EXPECT_FALSE(r.isWorkbook());
    EXPECT_EQ(r.tableNames(), QStringList{u"list#csv"_s});
    EXPECT_EQ(r.fieldName(1), u"b"_s);
    EXPECT_EQ(r.recordCount(), 2);
    EXPECT_FALSE(r.bof());
    EXPECT_EQ(r.value(0), QVariant(u"1"_s));
    r.moveNext();
    EXPECT_EQ(r.value(1), QVariant(u"4"_s));
    r.moveNext();
    EXPECT_TRUE(r.eof());
    EXPECT_TRUE(r.value(0).isNull());
    r.moveNext();  // past the end: stays there
    r.movePrevious();
    EXPECT_EQ(r.value(0), QVariant(u"3"_s));
    r.moveFirst();
    r.movePrevious();
    EXPECT_TRUE(r.bof());
    r.moveNext();
    EXPECT_EQ(r.value(0), QVariant(u"1"_s));
    r.moveLast();
    EXPECT_EQ(r.position(), 1);

    // A failed open leaves the reader closed.
    EXPECT_THROW(r.open(dir.filePath(u"list.dat"_s)), sources::SourceError);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.fieldCount(), 0);
}

TEST(SourceReader, EmptyTableIsAtBothEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"names.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\r\n");
    f.close();
    sources::SourceReader r;
    r.open(path);
    EXPECT_TRUE(r.bof() && r.eof());
    r.moveLast();
    r.moveNext();
    r.movePrevious();
    EXPECT_TRUE(r.bof() && r.eof());
}

}  // namespace
