// Small files made to cost a reader gigabytes or minutes: each is refused at once as damaged, or read
// at about what its bytes hold, and running out of memory is a refusal, never an escaping exception.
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

        QByteArray header(512, '\0');
        header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        put16(header, 0x18, 0x003E);
        put16(header, 0x1A, 3);
        put16(header, 0x1C, 0xFFFE);
        put16(header, 0x1E, 9);
        put16(header, 0x20, 6);
        put32(header, 0x2C, 1);
        put32(header, 0x30, 1);
        put32(header, 0x38, 4096);
        put32(header, 0x3C, kEnd);
        put32(header, 0x44, difatStart);
        put32(header, 0x4C, 0);
        for (int k = 1; k < 109; ++k) put32(header, 0x4C + 4 * k, kFree);

        std::vector<quint32> table(128, kFree);
        table[0] = kFatSector;
        table[1] = kEnd;
        for (quint32 k = 0; k < streamSectors; ++k) table[2 + k] = k + 1 < streamSectors ? 3 + k : kEnd;
        if (fat) fat(table, firstExtra);
        QByteArray fatSector(512, '\0');
        for (int k = 0; k < 128; ++k) put32(fatSector, 4 * k, table[size_t(k)]);

        QByteArray directory(512, '\0');
        auto entry = [&](int at, const QString& name, quint8 type, quint32 start, quint32 size) {
            const qsizetype e = at * 128;
            directory.replace(e, name.size() * 2, QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
            put16(directory, e + 0x40, quint16((name.size() + 1) * 2));
            directory[e + 0x42] = char(type);
            put32(directory, e + 0x44, kFree);
            put32(directory, e + 0x48, kFree);
            put32(directory, e + 0x4C, at == 0 ? 1 : kFree);
            put32(directory, e + 0x74, start);
            put32(directory, e + 0x78, size);
        };
        entry(0, u"Root Entry"_s, 5, kEnd, 0);
        entry(1, u"Workbook"_s, 2, 2, quint32(s.size()));
        return header + fatSector + directory + s + extra;
    }
};

QByteArray oneSheet() { return workbookStream(number(0, 0, 1) + number(1, 0, 2)); }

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
        EXPECT_EQ(t.fieldNames, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"F4"_s, u"F5"_s})) << c.what;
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

#if defined(__SANITIZE_ADDRESS__)
#define LM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LM_ADDRESS_SANITIZER 1
#endif
#endif

// A source larger than the memory the process may have is refused as too large: in a child whose address
// space is cut to a little more than it uses, a text file whose header names eight million fields (an 8 MB
// line of commas; several hundred MB as names) cannot be read. Records are read piece by piece, so a file
// of many ordinary lines never comes near such a limit.
TEST_F(HostileSources, RunningOutOfMemoryIsARefusal) {
#ifdef LM_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    const QString path = write(u"large.csv"_s, QByteArray(8 << 20, ',') + "\n1\n");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int outcome = 1;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        QFile status(u"/proc/self/statm"_s);
        status.open(QIODevice::ReadOnly);
        const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
        limit.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + (80 << 20));
        if (setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                sources::SourceReader reader;
                reader.open(path);
                outcome = 2;  // read whole: the limit did not bite
            } catch (const SourceError& e) {
                outcome = e.reason() == SourceError::Reason::TooLarge && e.message().contains(path) ? 0 : 3;
            } catch (...) {
                outcome = 4;
            }
        }
        _exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no limit, 2 read whole, 3 another refusal, 4 another exception";
#endif
}

}  // namespace
