// Workbooks written through LibreOffice Calc (the document layer's real module) and read back through the
// source reader, as a later merge reads them; exports imported back, and read by LibreOffice. Skipped,
// with the reason, where LibreOffice is not installed.
#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/tests/ExportFixture.h"
#include "platform/document/Office.h"
#include "platform/sources/SourceReader.h"
#include "platform/sources/testing/Workbooks.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSoffice = u"/usr/lib/libreoffice/program/soffice.bin"_s;

// A Calc cell holds a line break as LF, as an Excel cell does: a text's CR LF comes back from a workbook
// as LF.
QVariant withCellBreaks(const QVariant& v) {
    return v.typeId() == QMetaType::QString ? QVariant(v.toString().replace(u"\r\n"_s, u"\n"_s)) : v;
}

class WorkbookReadBackTest : public ExportFixture {
protected:
    void SetUp() override {
        if (!QFileInfo(kSoffice).isExecutable())
            GTEST_SKIP() << kSoffice.toStdString() << " is not installed (Debian: libreoffice-calc)";
        ExportFixture::SetUp();
        // LibreOffice's profile and pipe in the test's own folder.
        QDir().mkpath(dir.filePath(u"runtime"_s));
        QFile::setPermissions(dir.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runtime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"runtime"_s)));
    }
    void TearDown() override {
        if (IsSkipped()) return;
        office::provider().shutdown();
        if (runtime_.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime_);
        ExportFixture::TearDown();
    }

    // Every record of the first sheet, its first row read as column names.
    static std::vector<QVariantList> records(sources::SourceReader& reader) {
        std::vector<QVariantList> out;
        for (reader.moveFirst(); !reader.eof(); reader.moveNext()) {
            QVariantList row;
            for (int f = 0; f < reader.fieldCount(); ++f) row << reader.value(f);
            out.push_back(row);
        }
        return out;
    }
    static void expectCells(const std::vector<QVariantList>& got, const std::vector<QVariantList>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(got[r].size(), expected[r].size()) << r;
            for (qsizetype c = 0; c < expected[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << r << ',' << c);
                EXPECT_EQ(got[r][c].typeId(), expected[r][c].typeId());
                EXPECT_EQ(got[r][c], expected[r][c]);
            }
        }
    }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    static mode_t userMode() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }

    QByteArray runtime_;
};

// An export: one sheet "アドレス", the titles as column names, numbers, dates (with and without a time)
// and Booleans in their types, texts as texts (also "1,234" and a quoted value), Null cells empty.
TEST_F(WorkbookReadBackTest, AnExportReadsBackWithItsTypes) {
    addAddress(2, {{u"NAME1"_s, u"A"_s}, {u"AGE"_s, 1e20}});
    addAddress(1, {{u"NAME1"_s, u"髙橋"_s}, {u"MAIL1"_s, u"1,234"_s}, {u"BIRTH"_s, u"1999/12/31 23:05:00"_s},
                   {u"AGE"_s, 2.5}, {u"DM"_s, false}, {u"NOTE"_s, u"0312 ①"_s}});
    addAddress(3, {{u"NAME1"_s, u"山田"_s}, {u"NAME2"_s, u"太郎"_s}, {u"MAIL1"_s, u"a,b@x.jp"_s},
                   {u"BIRTH"_s, u"2004/09/08"_s}, {u"AGE"_s, 25.0}, {u"DM"_s, true}, {u"NOTE"_s, u"=1+1"_s}});
    const xfer::RunJob j = exportJob(u"list.xls"_s,
                                     {{u"姓,名"_s, u"NAME1,NAME2"_s}, {u"メール"_s, u"MAIL1"_s}, {u"誕生日"_s, u"BIRTH"_s},
                                      {u"年齢"_s, u"AGE"_s}, {u"DM"_s, u"DM"_s}, {u"備考"_s, u"NOTE"_s}},
                                     true);
    const Written w = runExport(j);
    ASSERT_EQ(w.outcome, xfer::WriteOutcome::Written) << w.texts().join(u'\n').toStdString();
    EXPECT_EQ(outEntries(), QStringList{u"list.xls"_s});
    EXPECT_EQ(modeOf(j.exportPath), userMode());

    sources::SourceReader reader;
    reader.open(j.exportPath);
    EXPECT_TRUE(reader.isWorkbook());
    EXPECT_EQ(reader.tableNames(), QStringList{u"アドレス$"_s});
    QStringList names;
    for (int f = 0; f < reader.fieldCount(); ++f) names << reader.fieldName(f);
    EXPECT_EQ(names, (QStringList{u"姓,名"_s, u"メール"_s, u"誕生日"_s, u"年齢"_s, u"DM"_s, u"備考"_s}));
    const QVariant null;
    expectCells(records(reader),
                {
                    {u"髙橋 "_s, u"1,234"_s, QDateTime(QDate(1999, 12, 31), QTime(23, 5)), 2.5, false, u"0312 ①"_s},
                    {u"A "_s, null, null, 1e20, null, null},
                    {u"山田 太郎"_s, u"a,b@x.jp"_s, QDate(2004, 9, 8), 25.0, true, u"=1+1"_s},
                });
}

// A book holding commas, quotes, line breaks (CR LF and LF), leading zeros, dates, numbers, Booleans and
// 髙 (an extension character of CP932) is exported as CSV and as .xls; each file, imported into an empty
// book by the import run, gives every value back (a workbook's line breaks as LF), and LibreOffice reads
// the CSV to the same records.
TEST_F(WorkbookReadBackTest, ExportsImportBackToTheSameValues) {
    const QStringList ids{u"NAME1"_s, u"NAME2"_s, u"MAIL1"_s, u"BIRTH"_s, u"AGE"_s, u"DM"_s, u"NOTE"_s};
    const QList<QMap<QString, QVariant>> addresses{
        {{u"NAME1"_s, u"ABC,Inc"_s}, {u"NAME2"_s, u"髙橋"_s}, {u"MAIL1"_s, u"a@x.jp"_s}, {u"BIRTH"_s, u"2004/09/08"_s},
         {u"AGE"_s, 25.0}, {u"DM"_s, true}, {u"NOTE"_s, u"line1\r\nline2"_s}},
        {{u"NAME1"_s, u"He said \"hi\""_s}, {u"NAME2"_s, u"0123"_s}, {u"MAIL1"_s, u"b@x.jp"_s},
         {u"BIRTH"_s, u"1999/12/31 23:05:00"_s}, {u"AGE"_s, -1234567.25}, {u"DM"_s, false}, {u"NOTE"_s, u"p\nq, \"r\"\n"_s}},
        {{u"NAME1"_s, u"\"a\",\"b\""_s}, {u"NAME2"_s, u"1,234"_s}, {u"MAIL1"_s, u"c@x.jp"_s}, {u"AGE"_s, 0.5},
         {u"NOTE"_s, u"髙,\r\n\r\n末尾"_s}},
        {{u"NAME1"_s, u"山田"_s}, {u"MAIL1"_s, u"d@x.jp"_s}},
    };
    for (qsizetype i = 0; i < addresses.size(); ++i) addAddress(int(i) + 1, addresses[i]);
    const auto stored = [&] {
        std::vector<QVariantList> rows;
        for (db::Recordset rs = book.query(u"select %1 from address order by address_no"_s.arg(ids.join(u','))); !rs.eof();
             rs.moveNext()) {
            QVariantList row;
            for (int f = 0; f < ids.size(); ++f) row << rs.value(f);
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<QVariantList> original = stored();
    ASSERT_EQ(original.size(), 4u);

    std::vector<std::pair<QString, QString>> columns;
    for (const QString& id : ids) columns.emplace_back(id, id);
    std::vector<xfer::MappingRow> mapping;
    for (const QString& id : ids) mapping.push_back(mapped(id, id == u"MAIL1"_s));
    for (const QString& name : {u"list.csv"_s, u"list.xls"_s}) {
        SCOPED_TRACE(name.toStdString());
        const xfer::RunJob exported = exportJob(name, columns, true);
        const Written w = runExport(exported);
        ASSERT_EQ(w.outcome, xfer::WriteOutcome::Written) << w.texts().join(u'\n').toStdString();
        EXPECT_EQ(w.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(exported.exportPath)});

        book.close();
        book.open(testing_books::makeBook(dir, name + u".lmdb"_s));
        xfer::RunJob imported = job(xfer::ImportMode, {exported.exportPath}, mapping);
        imported.headerFlags = {};
        imported.headerFlags.setHasHeader(exported.exportPath, name == u"list.xls"_s ? u"アドレス$"_s : u"list#csv"_s, true);
        const Ran r = runJob(imported);
        ASSERT_EQ(r.outcome, xfer::TransferRun::Outcome::Completed);
        EXPECT_EQ(r.messages, QStringList{u"インポート作業が完成されました"_s});
        const bool workbook = name.endsWith(u".xls"_s);
        const std::vector<QVariantList> back = stored();
        ASSERT_EQ(back.size(), original.size());
        for (size_t a = 0; a < original.size(); ++a)
            for (qsizetype f = 0; f < ids.size(); ++f)
                EXPECT_EQ(back[a][f], workbook ? withCellBreaks(original[a][f]) : original[a][f])
                    << a + 1 << ' ' << ids[f].toStdString();
    }

    // LibreOffice, told CP932, comma and double quote (every column as text), reads the same records as our
    // reader, line breaks as its cells hold them.
    const QString csvPath = out.filePath(u"list.csv"_s), loPath = dir.filePath(u"lo/read.xls"_s);
    const QString failure = sources::testing::convertTextToWorkbook(csvPath, u"44,34,60,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2"_s,
                                                                     loPath, dir.filePath(u"lo"_s));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    sources::SourceReader ours, calc;
    ours.open(csvPath);
    calc.open(loPath);
    ASSERT_EQ(calc.fieldCount(), ids.size());
    for (int f = 0; f < ids.size(); ++f) EXPECT_EQ(calc.fieldName(f), ours.fieldName(f));
    std::vector<QVariantList> expected = records(ours);
    ASSERT_EQ(expected.size(), original.size());
    for (QVariantList& row : expected)
        for (QVariant& v : row) v = withCellBreaks(v);
    expectCells(records(calc), expected);
}

// Both lists saved as workbooks: text cells from row 1, column 1 (leading zeros kept), no header.
TEST_F(WorkbookReadBackTest, SavedListsReadBackAsText) {
    xfer::RowListModel importList;
    importList.setColumnCount(5);
    importList.addRow({u"0"_s, u"重"_s, u"列1"_s, u"列2"_s, u"列3"_s});  // read back as the column names
    importList.addRow({u"-1"_s, u"イン"_s, u"0312"_s, QString(), u"x,y"_s});
    xfer::RowListModel mergeList;
    mergeList.setColumnCount(3);
    mergeList.addRow({u"未"_s, u"m"_s, u"n"_s});
    mergeList.addRow({u"重"_s, u"2004/09/08"_s, u"7"_s});
    const struct {
        xfer::ListSave::Source source;
        const xfer::RowListModel* list;
        int first;
        QString name;
        QStringList columns;
        std::vector<QVariantList> rows;
    } cases[] = {
        {xfer::ListSave::ImportList, &importList, 2, u"import.xls"_s, {u"列1"_s, u"列2"_s, u"列3"_s},
         {{u"0312"_s, QVariant(), u"x,y"_s}}},
        {xfer::ListSave::MergeList, &mergeList, 1, u"merge.xls"_s, {u"m"_s, u"n"_s}, {{u"2004/09/08"_s, u"7"_s}}},
    };
    for (const auto& c : cases) {
        Written w;
        w.outcome = xfer::writeList({c.source, c.list, c.first, out.filePath(c.name)}, recording(w));
        ASSERT_EQ(w.outcome, xfer::WriteOutcome::Written) << w.texts().join(u'\n').toStdString();
        sources::SourceReader reader;
        reader.open(out.filePath(c.name));
        EXPECT_EQ(reader.tableNames(), QStringList{u"アドレス$"_s});
        QStringList names;
        for (int f = 0; f < reader.fieldCount(); ++f) names << reader.fieldName(f);
        EXPECT_EQ(names, c.columns);
        expectCells(records(reader), c.rows);
    }
    EXPECT_EQ(outEntries(), (QStringList{u"import.xls"_s, u"merge.xls"_s}));
}

}  // namespace
