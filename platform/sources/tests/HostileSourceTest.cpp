// Small files made to cost a reader gigabytes or minutes: each is refused at once as damaged, or read
// at about what its bytes hold, and running out of memory is a refusal, never an escaping exception.
#include "platform/files/testing/AddressSanitizer.h"
#include "platform/sources/CompoundFile.h"
#include "platform/sources/CsvReader.h"
#include "platform/sources/SourceReader.h"
#include "platform/sources/XlsReader.h"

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

namespace {

constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

void put16(QByteArray& b, qsizetype at, quint16 v) {
    for (int k = 0; k < 2; ++k) b[at + k] = char(v >> (8 * k));
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char(v >> (8 * k));
}

QByteArray record(quint16 type, const QByteArray& body) {
    QByteArray r(4, '\0');
    put16(r, 0, type);
    put16(r, 2, quint16(body.size()));
    return r + body;
}

QByteArray bof(quint16 kind) {
    QByteArray b(16, '\0');
    put16(b, 0, 0x0600);
    put16(b, 2, kind);
    return record(0x0809, b);
}

QByteArray number(quint16 row, quint16 column, double value) {
    QByteArray b(14, '\0');
    put16(b, 0, row);
    put16(b, 2, column);
    std::memcpy(b.data() + 6, &value, 8);
    return record(0x0203, b);
}

QByteArray dimensions(quint32 rows, quint16 columns) {
    QByteArray b(14, '\0');
    put32(b, 4, rows);
    put16(b, 10, columns);
    return record(0x0200, b);
}

QByteArray cellHead(quint16 row, quint16 column, qsizetype size) {
    QByteArray b(size, '\0');
    put16(b, 0, row);
    put16(b, 2, column);
    return b;
}

QByteArray label(quint16 row, quint16 column, const QByteArray& latin1) {
    QByteArray b = cellHead(row, column, 9) + latin1;
    put16(b, 6, quint16(latin1.size()));
    return record(0x0204, b);
}

QByteArray errorCell(quint16 row, quint16 column) {
    QByteArray b = cellHead(row, column, 8);
    b[7] = 1;
    return record(0x0205, b);
}

// A formula whose text result follows in a STRING record.
QByteArray textFormula(quint16 row, quint16 column, const QByteArray& latin1) {
    QByteArray f = cellHead(row, column, 22);
    f[12] = char(0xFF);
    f[13] = char(0xFF);
    QByteArray s(3, '\0');
    put16(s, 0, quint16(latin1.size()));
    return record(0x0006, f) + record(0x0207, s + latin1);
}

// A Workbook stream: `entries` sheet entries all naming the one sheet, whose records follow.
QByteArray workbookStream(const QByteArray& sheetRecords, int entries = 1) {
    QByteArray globals = bof(0x0005);
    const qsizetype entryAt = globals.size();
    for (int k = 0; k < entries; ++k) globals += record(0x0085, QByteArray("\0\0\0\0\0\0\x01\0S", 9));
    globals += record(0x000A, {});
    for (int k = 0; k < entries; ++k) put32(globals, entryAt + k * 13 + 4, quint32(globals.size()));
    return globals + bof(0x0010) + sheetRecords + record(0x000A, {});
}

// A compound file's header: its FAT in the sectors `fatSectors` lists (at most 109), the directory at
// sector `directoryAt`.
QByteArray compoundHeader(const std::vector<quint32>& fatSectors, quint32 directoryAt, quint32 difatStart) {
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, quint32(fatSectors.size()));
    put32(header, 0x30, directoryAt);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, kEnd);
    put32(header, 0x44, difatStart);
    for (size_t k = 0; k < 109; ++k) put32(header, 0x4C + 4 * qsizetype(k), k < fatSectors.size() ? fatSectors[k] : kFree);
    return header;
}

// A directory sector of the root and one stream, "Workbook", of `size` bytes from sector `start`.
QByteArray workbookDirectory(quint32 start, quint32 size) {
    QByteArray directory(512, '\0');
    auto entry = [&](int at, const QString& name, quint8 type, quint32 first, quint32 length) {
        const qsizetype e = at * 128;
        directory.replace(e, name.size() * 2, QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
        put16(directory, e + 0x40, quint16((name.size() + 1) * 2));
        directory[e + 0x42] = char(type);
        put32(directory, e + 0x44, kFree);
        put32(directory, e + 0x48, kFree);
        put32(directory, e + 0x4C, at == 0 ? 1 : kFree);
        put32(directory, e + 0x74, first);
        put32(directory, e + 0x78, length);
    };
    entry(0, u"Root Entry"_s, 5, kEnd, 0);
    entry(1, u"Workbook"_s, 2, start, size);
    return directory;
}

// A compound file of 512-byte sectors: sector 0 the FAT, sector 1 the directory, then the stream (kept
// out of the mini stream) and any sectors `extra` holds. `fat` may change the FAT before it is written.
struct Compound {
    explicit Compound(QByteArray s) : stream(std::move(s)) {}

    QByteArray stream;
    QByteArray extra;  // whole sectors after the stream's
    std::function<void(std::vector<quint32>&, quint32 firstExtra)> fat;
    quint32 difatStart = kEnd;

    QByteArray bytes() const {
        QByteArray s = stream;
        if (s.size() < 4096) s.append(4096 - s.size(), '\0');
        const quint32 streamSectors = quint32((s.size() + 511) / 512);
        s.append(qsizetype(streamSectors) * 512 - s.size(), '\0');
        const quint32 firstExtra = 2 + streamSectors;

        std::vector<quint32> table(128, kFree);
        table[0] = kFatSector;
        table[1] = kEnd;
        for (quint32 k = 0; k < streamSectors; ++k) table[2 + k] = k + 1 < streamSectors ? 3 + k : kEnd;
        if (fat) fat(table, firstExtra);
        QByteArray fatSector(512, '\0');
        for (int k = 0; k < 128; ++k) put32(fatSector, 4 * k, table[size_t(k)]);
        return compoundHeader({0}, 1, difatStart) + fatSector + workbookDirectory(2, quint32(s.size())) + s + extra;
    }
};

QByteArray oneSheet() { return workbookStream(number(0, 0, 1) + number(1, 0, 2)); }

// A Workbook stream of sheets, each given by its records (BOF and EOF added), with an entry for each;
// `entryAt` may point an entry elsewhere than at its sheet's BOF.
QByteArray bookStream(const QList<QByteArray>& sheets, const std::function<quint32(int, quint32)>& entryAt = {}) {
    QByteArray globals = bof(0x0005);
    const qsizetype entriesAt = globals.size();
    for (qsizetype k = 0; k < sheets.size(); ++k) globals += record(0x0085, QByteArray("\0\0\0\0\0\0\x01\0S", 9));
    globals += record(0x000A, {});
    QByteArray stream = globals;
    for (qsizetype k = 0; k < sheets.size(); ++k) {
        const auto at = quint32(stream.size());
        put32(stream, entriesAt + k * 13 + 4, entryAt ? entryAt(int(k), at) : at);
        stream += bof(0x0010) + sheets[k] + record(0x000A, {});
    }
    return stream;
}

// A compound file around a stream of any size up to 7 MB: FAT sectors first (as many as it takes), then
// the directory, then the stream.
QByteArray largeCompound(QByteArray stream) {
    stream.append((512 - stream.size() % 512) % 512, '\0');
    const quint32 streamSectors = quint32(stream.size() / 512);
    quint32 fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + streamSectors) ++fatSectors;
    std::vector<quint32> fatAt(fatSectors);
    for (quint32 k = 0; k < fatSectors; ++k) fatAt[k] = k;
    QByteArray fat(qsizetype(fatSectors) * 512, '\0');
    for (quint32 k = 0; k < fatSectors * 128; ++k) {
        quint32 next = kFree;
        if (k < fatSectors) next = kFatSector;
        else if (k == fatSectors) next = kEnd;
        else if (k <= fatSectors + streamSectors) next = k == fatSectors + streamSectors ? kEnd : k + 1;
        put32(fat, 4 * k, next);
    }
    return compoundHeader(fatAt, fatSectors, kEnd) + fat + workbookDirectory(fatSectors + 1, quint32(stream.size())) + stream;
}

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

// A header of 20,000 names over lines of one value each: a line stores the values it has, and the
// fields past its end read as Null.
TEST_F(HostileSources, ShortLinesCostNothingToStore) {
    constexpr int width = 20000, lines = 20000;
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
        const QString path = write(u"long.csv"_s, c.bytes);
        sources::SourceReader reader;
        try {
            reader.open(path);
            EXPECT_EQ(c.line, 0) << c.what << ": read";
        } catch (const SourceError& e) {
            EXPECT_EQ(e.reason(), SourceError::Reason::Damaged) << c.what;
            EXPECT_TRUE(e.message().startsWith(path)) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u" %1 行目"_s.arg(c.line))) << c.what << ": " << e.message().toStdString();
            EXPECT_NE(c.line, 0) << c.what;
        }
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
// space is cut to a little more than it uses, a text file whose header names eight million fields (an 8 MB
// line of commas; several hundred MB as names) cannot be read. Records are read piece by piece, so a file
// of many ordinary lines never comes near such a limit.
TEST_F(HostileSources, RunningOutOfMemoryIsARefusal) {
#ifdef LM_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    const QString path = write(u"large.csv"_s, QByteArray(8 << 20, ',') + "\n1\n");
    EXPECT_EQ(openWithin(path, 80 << 20), 2) << "0 read whole, 1 no limit, 3 another refusal, 4 another exception";
#endif
}

}  // namespace
