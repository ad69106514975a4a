// Small files made to cost a reader gigabytes or minutes: each is refused at once as damaged, or read
// at about what its bytes hold, and running out of memory is a refusal, never an escaping exception.
#include "platform/files/testing/AddressSanitizer.h"
#include "platform/sources/CompoundFile.h"
#include "platform/sources/CsvReader.h"
#include "platform/sources/SourceReader.h"
#include "platform/sources/XlsReader.h"
#include "platform/sources/testing/BiffBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using sources::SourceError;
using namespace biffbuild;

namespace {

// Opens the source in a fresh process (this program started again: a forked one would hold this one's
// freed memory, which the source could take up unseen) whose address space is cut to what it uses at the
// start and `allowance` bytes more: 0 read, 1 no limit to be had, 2 refused as too large (the message
// naming the file), 3 another refusal, 4 another exception.
int openWithin(const QString& path, qint64 allowance) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        qputenv("LM_OPEN_WITHIN_PATH", path.toUtf8());
        qputenv("LM_OPEN_WITHIN_BYTES", QByteArray::number(allowance));
        execl("/proc/self/exe", "lm_sources_tests", static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The started program's side of openWithin, before any test runs.
const bool kOpenWithin = [] {
    const QString path = qEnvironmentVariable("LM_OPEN_WITHIN_PATH");
    if (path.isEmpty()) return false;
    int outcome = 1;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    QFile status(u"/proc/self/statm"_s);
    status.open(QIODevice::ReadOnly);
    const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
    limit.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + qEnvironmentVariable("LM_OPEN_WITHIN_BYTES").toLongLong());
    if (setrlimit(RLIMIT_AS, &limit) == 0) {
        try {
            sources::SourceReader reader;
            reader.open(path);
            outcome = 0;
        } catch (const SourceError& e) {
            outcome = e.reason() == SourceError::Reason::TooLarge && e.message().contains(path) ? 2 : 3;
        } catch (...) {
            outcome = 4;
        }
    }
    _exit(outcome);
}();

class HostileSources : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The reason a source is refused for, the exception checked to be a SourceError naming the file.
    SourceError::Reason refusal(const QString& path) {
        sources::SourceReader reader;
        try {
            reader.open(path);
        } catch (const SourceError& e) {
            EXPECT_TRUE(e.message().contains(path));
            return e.reason();
        }
        ADD_FAILURE() << "read without error: " << path.toStdString();
        return SourceError::Reason::Unreadable;
    }
    // Opens the source on reader: "" when it reads, else the message of its refusal, checked to be damage
    // naming the file.
    static QString damageOf(const QString& path, sources::SourceReader& reader) {
        try {
            reader.open(path);
            return {};
        } catch (const SourceError& e) {
            EXPECT_EQ(e.reason(), SourceError::Reason::Damaged) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(path)) << e.message().toStdString();
            return e.message();
        }
    }
    QTemporaryDir dir;
};

TEST_F(HostileSources, TheBuiltBookReads) {
    sources::SourceReader reader;
    reader.open(write(u"sound.xls"_s, Compound{oneSheet()}.bytes()));
    EXPECT_EQ(reader.recordSource(), u"S$"_s);
    EXPECT_EQ(reader.fieldName(0), u"1"_s);
    ASSERT_EQ(reader.recordCount(), 1);
    EXPECT_EQ(reader.value(0), QVariant(2.0));
}

// A stream is read in its chain's order wherever its sectors lie (in order, with a gap, or backwards), and
// one cut short is damage either way.
TEST_F(HostileSources, StreamsReadInTheirChainsOrder) {
    // The first two sectors of the stream change places in the file, the chain following them.
    QByteArray cells = number(0, 0, 1);  // records over several sectors
    for (quint16 row = 1; row <= 100; ++row) cells += number(row, 0, row);
    const QByteArray sheet = workbookStream(cells);
    auto swapped = [&] {
        Compound c{sheet};
        c.fat = [](std::vector<quint32>& t, quint32) {
            t[3] = 2;
            t[2] = 4;
        };
        QByteArray b = c.bytes();
        const QByteArray first = b.mid(3 * 512, 512);
        b.replace(3 * 512, 512, b.mid(4 * 512, 512));
        b.replace(4 * 512, 512, first);
        put32(b, 2 * 512 + 128 + 0x74, 3);
        return b;
    };
    // A sector of something else between the stream's first and second.
    auto gap = [&] {
        Compound c{sheet};
        c.fat = [](std::vector<quint32>& t, quint32 firstExtra) {
            t[2] = 4;
            t[3] = kFree;
            for (quint32 k = 4; k < firstExtra; ++k) t[k] = k + 1;
            t[firstExtra] = kEnd;
        };
        QByteArray b = c.bytes();
        b.insert(4 * 512, QByteArray(512, 'x'));
        return b;
    };
    const QByteArray sound = Compound{sheet}.bytes();
    const QByteArray scattered = swapped(), spaced = gap();
    EXPECT_EQ(sources::biff::compoundStream(sound, u"Workbook"_s), sources::biff::compoundStream(scattered, u"Workbook"_s));
    EXPECT_EQ(sources::biff::compoundStream(sound, u"Workbook"_s), sources::biff::compoundStream(spaced, u"Workbook"_s));
    for (const QByteArray& bytes : {scattered, spaced})  // as the reader takes them: the file's bytes moved in
        EXPECT_EQ(sources::biff::compoundStream(QByteArray(bytes), u"Workbook"_s),
                  sources::biff::compoundStream(sound, u"Workbook"_s));
    for (const QByteArray& bytes : {sound, scattered, spaced}) {
        const std::vector<sources::Table> tables = sources::readWorkbook(write(u"sectors.xls"_s, bytes));
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0].recordCount(), 100);
        EXPECT_EQ(tables[0].value(0, 0), QVariant(1.0));
        EXPECT_EQ(tables[0].value(99, 0), QVariant(100.0));
        EXPECT_EQ(refusal(write(u"cut.xls"_s, bytes.left(bytes.size() - 512))), SourceError::Reason::Damaged);
    }
}

// Chains and tables that loop or run past what the file holds are damage, found after reading no more
// sectors than the file has, a few times over.
TEST_F(HostileSources, LoopingContainersAreDamagedAtOnce) {
    struct Case {
        const char* what;
        Compound file;
    };
    std::vector<Case> cases;
    {  // one DIFAT sector that names itself as the next, every other entry naming the FAT sector
        Compound c{oneSheet()};
        QByteArray difat(512, '\0');
        c.fat = [](std::vector<quint32>& t, quint32 first) { t[first] = 0xFFFFFFFC; };
        c.extra = difat;
        cases.push_back({"DIFAT names itself", c});
    }
    {  // the stream's chain comes back to its first sector
        Compound c{oneSheet()};
        c.fat = [](std::vector<quint32>& t, quint32 first) { t[first - 1] = 2; };
        cases.push_back({"stream chain loops", c});
    }
    {  // the directory's chain names itself
        Compound c{oneSheet()};
        c.fat = [](std::vector<quint32>& t, quint32) { t[1] = 1; };
        cases.push_back({"directory chain loops", c});
    }
    for (Case& c : cases) {
        if (!c.file.extra.isEmpty()) {  // the DIFAT sector: its place known once the stream's length is
            const quint32 at = quint32(2 + (std::max<qsizetype>(c.file.stream.size(), 4096) + 511) / 512);
            for (int k = 0; k < 127; ++k) put32(c.file.extra, 4 * k, 0);
            put32(c.file.extra, 508, at);
            c.file.difatStart = at;
        }
        const QByteArray bytes = c.file.bytes();
        sources::biff::CompoundWork work;
        EXPECT_FALSE(sources::biff::compoundStream(bytes, u"Workbook"_s, &work)) << c.what;
        EXPECT_LE(work.sectorsRead, 3 * (bytes.size() / 512)) << c.what;
        EXPECT_EQ(refusal(write(u"hostile.xls"_s, bytes)), SourceError::Reason::Damaged) << c.what;
    }
}

// Many sheet entries naming one sheet would have it read once for each: refused. A sheet that claims
// the largest used range while holding two cells is read for what it holds.
TEST_F(HostileSources, SheetsCostWhatTheyHold) {
    EXPECT_EQ(refusal(write(u"entries.xls"_s, Compound{workbookStream(number(0, 0, 1) + number(1, 0, 2), 300)}.bytes())),
              SourceError::Reason::Damaged);

    const QString wide = write(u"wide.xls"_s, Compound{workbookStream(dimensions(65536, 256) + number(0, 0, 1) +
                                                                      number(65535, 255, 2))}.bytes());
    const std::vector<sources::Table> tables = sources::readWorkbook(wide);
    ASSERT_EQ(tables.size(), 1u);
    const sources::Table& t = tables[0];
    EXPECT_EQ(t.fieldCount(), 256);
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_LE(t.sheetCells.size(), 2u);
    EXPECT_EQ(t.value(0, 255), QVariant(2.0));
    EXPECT_TRUE(t.value(0, 0).isNull());
}

// A sheet is read from bytes no other part of the book holds: one whose BOF lies inside a record of
// another sheet (a text, the numbers of a MULRK) or of the workbook's own records would read those bytes
// again as cells, many sheets over one record costing each a walk of it. Refused at once.
TEST_F(HostileSources, SheetsInsideOtherRecordsAreDamaged) {
    const QByteArray inner = bof(0x0010) + number(0, 0, 1) + number(1, 0, 2) + record(0x000A, {});
    QByteArray mulRk = cellHead(0, 0, 4) + inner;
    mulRk.append((6 - inner.size() % 6) % 6, '\0');
    mulRk += QByteArray(2, '\x01');
    struct Case {
        const char* what;
        QList<QByteArray> sheets;
        qsizetype innerAt;  // where the second sheet's BOF lies in the first sheet's records, after its BOF
    };
    const Case cases[] = {
        {"a text", {label(0, 0, inner), {}}, 4 + 9},
        {"a MULRK", {record(0x00BD, mulRk), {}}, 4 + 4},
    };
    for (const Case& c : cases) {
        quint32 first = 0, target = 0;
        const QByteArray stream = bookStream(c.sheets, [&](int sheet, quint32 at) {
            if (sheet == 0) return first = at;
            return target = first + 20 + quint32(c.innerAt);  // past the first sheet's BOF
        });
        ASSERT_EQ(stream.mid(target, inner.size()), inner) << c.what;
        EXPECT_EQ(refusal(write(u"inside.xls"_s, Compound{stream}.bytes())), SourceError::Reason::Damaged) << c.what;
    }
    // A sheet inside the workbook's own records: a sheet entry whose name is the bytes of a BOF and an EOF,
    // and which names itself.
    QByteArray entry(8, '\0');
    entry[6] = 8;
    entry += QByteArray("\x09\x08\0\0\x0A\0\0\0", 8);
    QByteArray globals = bof(0x0005);
    put32(entry, 0, quint32(globals.size() + 4 + 8));
    globals += record(0x0085, entry) + record(0x000A, {});
    EXPECT_EQ(refusal(write(u"globals.xls"_s, Compound{globals}.bytes())), SourceError::Reason::Damaged);
    // Sheets side by side read as ever.
    const std::vector<sources::Table> tables =
        sources::readWorkbook(write(u"two.xls"_s, Compound{bookStream({number(0, 0, 1) + number(1, 0, 2), inner})}.bytes()));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].value(0, 0), QVariant(2.0));
}

// 20,000 sheets that hold nothing but claim the largest range (1 MB): each reads as an empty sheet, one
// unnamed field holding one Null, and the whole within 64 MiB and 20 times the file's size. A sheet's fields
// are the columns up to the last that holds a cell, whatever it claims.
TEST_F(HostileSources, ManySheetsOfNothingCostWhatTheyHold) {
    QList<QByteArray> sheets(20000, dimensions(65536, 256));
    sheets[7] = dimensions(65536, 256) + label(0, 0, "a") + number(1, 2, 5);
    const QByteArray bytes = largeCompound(bookStream(sheets));
    const QString path = write(u"sheets.xls"_s, bytes);
    const std::vector<sources::Table> tables = sources::readWorkbook(path);
    ASSERT_EQ(tables.size(), 20000u);
    for (size_t k = 0; k < tables.size(); ++k) {
        if (k == 7) continue;
        ASSERT_EQ(tables[k].fieldCount(), 1) << k;
        ASSERT_EQ(tables[k].recordCount(), 1) << k;
        ASSERT_TRUE(tables[k].value(0, 0).isNull()) << k;
    }
    EXPECT_EQ(tables[7].fieldNames(), (QStringList{u"a"_s, u"F2"_s, u"F3"_s}));
    ASSERT_EQ(tables[7].recordCount(), 1);
    EXPECT_EQ(tables[7].value(0, 2), QVariant(5.0));
#ifndef LM_ADDRESS_SANITIZER
    EXPECT_EQ(openWithin(path, (qint64(64) << 20) + 20 * bytes.size()), 0)
        << "2 too large, 1 no limit, 3 another refusal, 4 another exception";
#endif
}

// Cells are placed by their row and column whatever order their records come in: rows out of order, a
// row's columns backwards, a cell written twice (the later record holds), an error cell (Null) over a
// number, a row of nothing but an error (no record), a row with no cells between others, and a cell
// beyond the range the sheet declares. The same cells in order read the same.
TEST_F(HostileSources, CellsReadByTheirPlaceInAnyOrder) {
    const QByteArray header = label(0, 0, "A") + label(0, 1, "B") + label(0, 2, "C");
    struct Case {
        const char* what;
        QByteArray records;
    };
    const Case cases[] = {
        {"in order", dimensions(5, 3) + header + number(1, 1, 1) + label(3, 0, "x") + number(3, 2, 3.5) +
                         number(4, 0, 2) + errorCell(4, 1) + errorCell(5, 0) + textFormula(6, 1, "s") +
                         number(7, 4, 9)},
        {"shuffled", dimensions(5, 3) + number(4, 0, 1) + number(4, 1, 5) + textFormula(6, 1, "s") +
                         number(3, 2, 3.5) + label(3, 0, "x") + header + number(7, 4, 9) + errorCell(5, 0) +
                         number(1, 1, 1) + number(4, 0, 2) + errorCell(4, 1)},
    };
    const QVariant n;
    const std::vector<std::vector<QVariant>> rows = {
        {n, 1.0, n, n, n},
        {u"x"_s, n, 3.5, n, n},
        {2.0, n, n, n, n},
        {n, u"s"_s, n, n, n},
        {n, n, n, n, 9.0},
    };
    for (const Case& c : cases) {
        const std::vector<sources::Table> tables =
            sources::readWorkbook(write(u"order.xls"_s, Compound{workbookStream(c.records)}.bytes()));
        ASSERT_EQ(tables.size(), 1u) << c.what;
        const sources::Table& t = tables[0];
        EXPECT_EQ(t.fieldNames(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"F4"_s, u"F5"_s})) << c.what;
        ASSERT_EQ(t.recordCount(), qsizetype(rows.size())) << c.what;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t f = 0; f < rows[r].size(); ++f) {
                const QVariant v = t.value(qsizetype(r), qsizetype(f));
                EXPECT_EQ(v.typeId(), rows[r][f].typeId()) << c.what << " record " << r << " field " << f;
                EXPECT_EQ(v, rows[r][f]) << c.what << " record " << r << " field " << f;
            }
    }
}

// A header of 16,384 names (the most) over lines of one value each: a line stores the values it has, and
// the fields past its end read as Null.
TEST_F(HostileSources, ShortLinesCostNothingToStore) {
    constexpr int width = 16384, lines = 20000;
    QByteArray csv(width - 1, ',');
    csv += '\n';
    for (int k = 0; k < lines; ++k) csv += QByteArray::number(k % 10) + '\n';
    const QString path = write(u"wide.csv"_s, csv);
    const sources::Table t = sources::readTextFile(path);
    EXPECT_EQ(t.fieldCount(), width);
    ASSERT_EQ(t.recordCount(), lines);
    // Record by record, as a run reads them: each short line's own value.
    for (int r = 0; r < lines; ++r) ASSERT_EQ(t.value(r, 0), QVariant(QString::number(r % 10))) << r;
    EXPECT_EQ(t.value(7, 0), QVariant(u"7"_s));
    EXPECT_TRUE(t.value(7, 1).isNull());
    EXPECT_TRUE(t.value(lines - 1, width - 1).isNull());

    sources::SourceReader reader;
    reader.open(path);
    reader.moveLast();
    EXPECT_EQ(reader.value(0), QVariant(u"9"_s));
    EXPECT_TRUE(reader.value(width - 1).isNull());
}

// A value longer than any field holds is damage (one still open 1 MiB past its start at the end of a piece
// of the scan: any longer than 1.25 MiB, none of 1 MiB or less), refused naming the file and the line the
// value begins on: a file of one endless record costs about the scan's
// piece, not three times its size. Up to the bound a value reads whole; a quoted value over the middle of a
// large file (scanned in two halves) is no long value for the half that began inside it.
TEST_F(HostileSources, AValueLongerThanAnyFieldIsRefusedNamingItsLine) {
    constexpr qsizetype kMiB = qsizetype(1) << 20;
    QByteArray lines;  // 5 MiB of short lines: the file is scanned in two halves, the long value in the second
    while (lines.size() < 5 * kMiB) lines += "x,y\r\n";
    const int lineCount = int(lines.size() / 5);
    QByteArray quotedOverTheMiddle = "a,b\r\n";  // 3 MiB of lines, half a MiB quoted, 3 MiB of lines
    while (quotedOverTheMiddle.size() < 3 * kMiB) quotedOverTheMiddle += "x,y\r\n";
    quotedOverTheMiddle += "\"";
    while (quotedOverTheMiddle.size() < 3 * kMiB + kMiB / 2) quotedOverTheMiddle += "q\r\n";
    quotedOverTheMiddle += "\"\r\n" + lines.left(3 * kMiB);
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;  // 0: read
    };
    const Case cases[] = {
        {"after a blank line", "a,b\r\n1,2\r\n\r\nx," + QByteArray(2 * kMiB, 'a') + "\r\n3,4\r\n", 4},
        {"quoted over many lines", "a\n1\n\"" + QByteArray("q\n").repeated(700000) + "\"\n", 3},
        {"lines ended by CR", "a\r1\r" + QByteArray(kMiB + 1, 'z'), 3},
        {"in the second half", "a,b\r\n" + lines + "v,\"" + QByteArray(2 * kMiB, 'w') + "\"\r\n", lineCount + 2},
        {"as long as a value may be", "a,b\r\n1," + QByteArray(kMiB, 'm') + "\r\n", 0},
        {"a quoted value over the middle", quotedOverTheMiddle, 0},
    };
    for (const Case& c : cases) {
        sources::SourceReader reader;
        const QString damage = damageOf(write(u"long.csv"_s, c.bytes), reader);
        if (c.line == 0)
            EXPECT_TRUE(damage.isEmpty()) << c.what << ": " << damage.toStdString();
        else
            EXPECT_TRUE(damage.contains(u" %1 行目の値"_s.arg(c.line))) << c.what << ": " << damage.toStdString();
    }
    sources::SourceReader whole;
    whole.open(write(u"whole.csv"_s, cases[4].bytes));
    EXPECT_EQ(whole.value(1).toString().size(), kMiB);

    // 256 MiB of NUL bytes in one record (a file with a hole, nothing on disk).
    const QString sparse = write(u"sparse.csv"_s, {});
    ASSERT_TRUE(QFile::resize(sparse, qint64(256) << 20));
    EXPECT_EQ(refusal(sparse), SourceError::Reason::Damaged);
    // In memory the same.
    try {
        sources::parseCsv(u"a\n\n"_s + QString(kMiB + 1, u'n'), u"t#csv"_s);
        ADD_FAILURE() << "read";
    } catch (const SourceError& e) {
        EXPECT_TRUE(e.message().startsWith(u"3 行目"_s)) << e.message().toStdString();
    }
}

// A source larger than the memory the process may have is refused as too large: in a child whose address
// space is cut to a little more than it uses, a workbook of 600,000 numbers (11 MB; each cell kept with its
// type) cannot be read. A text file is read piece by piece, its lines and header bounded, so it never comes
// near such a limit.
TEST_F(HostileSources, RunningOutOfMemoryIsARefusal) {
#ifdef LM_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    QByteArray cells;
    for (quint16 row = 0; row < 2400; ++row)
        for (quint16 column = 0; column < 250; ++column) cells += number(row, column, row + column);
    const QString path = write(u"large.xls"_s, largeCompound(workbookStream(cells)));
    EXPECT_EQ(openWithin(path, 16 << 20), 2) << "0 read whole, 1 no limit, 3 another refusal, 4 another exception";
#endif
}

// A first line of more names than the most a header may hold (16,384: the widest sheet) is damage, refused
// naming the line it is on; one of the most reads. A longer line of commas is a record too long, refused
// before its names are made.
TEST_F(HostileSources, AHeaderOfTooManyNamesIsRefusedNamingItsLine) {
    constexpr int kMost = 16384;
    struct Case {
        const char* what;
        QByteArray bytes;
        QString refusal;  // empty: read
    };
    const Case cases[] = {
        {"the most names", QByteArray(kMost - 1, ',') + "\r\n1\r\n", {}},
        {"one more", QByteArray(kMost, ',') + "\r\n1\r\n", u" 1 行目の項目名が多すぎます"_s},
        {"after blank lines", "\r\n\n\r" + QByteArray(kMost, ',') + "\n1\n", u" 4 行目の項目名が多すぎます"_s},
        {"quoted names", QByteArray("\"a\",").repeated(kMost) + "\"b\"\n", u" 1 行目の項目名が多すぎます"_s},
        {"a header of 10 MB", QByteArray(10 << 20, ',') + "\n1\n", u" 1 行目のレコードが長すぎます"_s},
    };
    for (const Case& c : cases) {
        sources::SourceReader reader;
        const QString damage = damageOf(write(u"header.csv"_s, c.bytes), reader);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(damage.contains(c.refusal)) << c.what << ": " << damage.toStdString();
            continue;
        }
        ASSERT_TRUE(damage.isEmpty()) << c.what << ": " << damage.toStdString();
        EXPECT_EQ(reader.fieldCount(), kMost) << c.what;
        EXPECT_EQ(reader.value(0), QVariant(u"1"_s)) << c.what;
    }
}

// Values past the last name are read over and not kept: the record reads its named values, the next record
// follows, and a record of a million values costs what its names hold. A record's line longer than any
// may be (4 MiB: a few values as long as any) is damage, refused naming the line it begins on, though each
// value is short; up to it a record reads.
TEST_F(HostileSources, ARecordsLineIsBoundedAndItsValuesPastTheNamesNotKept) {
    constexpr qsizetype kMiB = qsizetype(1) << 20;
    const QByteArray many = QByteArray("a,").repeated(1000000);  // 2 MB of values past the names
    const QString path = write(u"past.csv"_s, "x,y\n1,2," + many + "z\n3\n");
    sources::SourceReader reader;
    reader.open(path);
    ASSERT_EQ(reader.fieldCount(), 2);
    ASSERT_EQ(reader.recordCount(), 2);
    EXPECT_EQ(reader.heldFieldCount(), 2);
    EXPECT_EQ(reader.value(0), QVariant(u"1"_s));
    EXPECT_EQ(reader.value(1), QVariant(u"2"_s));
    reader.moveNext();
    EXPECT_EQ(reader.value(0), QVariant(u"3"_s));
    EXPECT_EQ(reader.heldFieldCount(), 1);
    reader.moveFirst();  // found again from its mark
    EXPECT_EQ(reader.value(1), QVariant(u"2"_s));

    const QByteArray mib = QByteArray(kMiB - 16, 'v');
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;  // 0: read
    };
    const Case cases[] = {
        {"short values", "name\r\n1\r\n" + QByteArray("a,").repeated(3 * kMiB) + "\r\n", 3},
        {"after many lines", "name\n" + QByteArray("1\n").repeated(100000) + QByteArray("a,").repeated(3 * kMiB), 100002},
        {"quoted over lines", "n\n\"" + QByteArray("q\n").repeated(1000) + "\"," + QByteArray(mib + ',').repeated(5) + "\n", 2},
        {"values as long as may be", "a,b,c\n" + mib + ',' + mib + ',' + mib + "\n1\n", 0},
    };
    for (const Case& c : cases) {
        sources::SourceReader r;
        const QString damage = damageOf(write(u"record.csv"_s, c.bytes), r);
        if (c.line != 0) {
            EXPECT_TRUE(damage.contains(u" %1 行目のレコードが長すぎます"_s.arg(c.line))) << c.what << ": " << damage.toStdString();
            continue;
        }
        ASSERT_TRUE(damage.isEmpty()) << c.what << ": " << damage.toStdString();
        EXPECT_EQ(r.value(2).toString().size(), mib.size()) << c.what;
    }
    // In memory the same.
    try {
        sources::parseCsv(u"a\n"_s + QString::fromLatin1(QByteArray("b,").repeated(3 * kMiB)), u"t#csv"_s);
        ADD_FAILURE() << "read";
    } catch (const SourceError& e) {
        EXPECT_TRUE(e.message().startsWith(u"2 行目のレコード"_s)) << e.message().toStdString();
    }
}

// A table is chosen by its name at once however many there are: among 30,000 sheets each name finds its
// own.
TEST_F(HostileSources, SheetsChosenByNameAmongMany) {
    constexpr int kSheets = 30000;
    QList<QByteArray> sheets, names;
    for (int k = 0; k < kSheets; ++k) {
        sheets << number(0, 0, 0) + number(1, 0, k);
        names << "T" + QByteArray::number(k);
    }
    const QString path = write(u"many.xls"_s, largeCompound(bookStream(sheets, {}, names)));
    sources::SourceReader reader;
    reader.open(path);
    const QStringList tables = reader.tableNames();
    ASSERT_EQ(tables.size(), kSheets);
    for (int k : {0, 1, 7, 12345, 20000, kSheets - 1}) {
        ASSERT_TRUE(reader.setRecordSource(u"T%1$"_s.arg(k))) << k;
        EXPECT_EQ(reader.recordSource(), u"T%1$"_s.arg(k));
        EXPECT_EQ(reader.value(0), QVariant(double(k))) << k;
    }
    EXPECT_FALSE(reader.setRecordSource(u"T30000$"_s));
    EXPECT_EQ(reader.value(0), QVariant(double(kSheets - 1)));  // nothing changed
    // Every name of the list in turn, as the windows and runs walk it.
    qint64 sum = 0;
    for (const QString& t : tables) {
        ASSERT_TRUE(reader.setRecordSource(t));
        sum += qint64(reader.value(0).toDouble());
    }
    EXPECT_EQ(sum, qint64(kSheets) * (kSheets - 1) / 2);
}

// Every caller walks a book's sheets by name, so of two sheets with one name one would be read twice and
// the other never (its addresses lost without a word). Excel never writes such a book: it is damaged, the
// message naming the name, and refused at open, before any sheet is walked. Names that differ only in
// case are read as two sheets.
TEST_F(HostileSources, SheetsSharingANameAreDamaged) {
    const QByteArray rows = label(0, 0, "name") + label(1, 0, "a") + label(2, 0, "b");
    const QByteArray others = label(0, 0, "name") + label(1, 0, "c");
    QList<QByteArray> manySheets{QByteArray()}, manyNames{"List"};
    for (int k = 0; k < 5000; ++k) manySheets[0] += number(quint16(k + 1), 0, k);
    for (int k = 0; k < 1001; ++k) {
        manySheets << QByteArray();
        manyNames << "S";
    }
    struct Case {
        const char* what;
        QList<QByteArray> sheets, names;
        QString repeated;  // empty: read
    };
    const Case cases[] = {
        {"two sheets of one name", {rows, rows}, {"S", "S"}, u"S"_s},
        {"the repeat far from the first", {rows, rows, rows, rows}, {"A", "B", "C", "B"}, u"B"_s},
        {"1,001 empty sheets after a large one", manySheets, manyNames, u"S"_s},
        {"names that differ in case", {rows, others}, {"S", "s"}, {}},
    };
    for (const Case& c : cases) {
        const QString path = write(u"names.xls"_s, largeCompound(bookStream(c.sheets, {}, c.names)));
        sources::SourceReader reader;
        try {
            reader.open(path);
        } catch (const SourceError& e) {
            EXPECT_EQ(e.reason(), SourceError::Reason::Damaged) << c.what;
            EXPECT_TRUE(e.message().contains(u"「%1」"_s.arg(c.repeated))) << c.what << ": " << e.message().toStdString();
            EXPECT_FALSE(c.repeated.isEmpty()) << c.what;
            EXPECT_FALSE(reader.isOpen()) << c.what;
            continue;
        }
        EXPECT_TRUE(c.repeated.isEmpty()) << c.what << ": read";
        ASSERT_EQ(reader.tableNames(), (QStringList{u"S$"_s, u"s$"_s})) << c.what;
        ASSERT_TRUE(reader.setRecordSource(u"s$"_s));
        EXPECT_EQ(reader.value(0), QVariant(u"c"_s));
    }
}

}  // namespace
