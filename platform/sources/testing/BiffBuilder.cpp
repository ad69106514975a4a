/*
 * Builds Excel 97-2003 workbooks as raw bytes for tests. put16 and put32 write little-endian
 * fields into bytes that already exist. record wraps a body in a type-and-length header, and the
 * cell helpers fill bodies started by cellHead. workbookStream and bookStream write the globals
 * with one 0x0085 entry per sheet, then patch each entry's offset once its sheet's place in the
 * stream is known. Compound::bytes and largeCompound wrap a stream in a compound file of 512-byte
 * sectors: header, FAT, DIFAT when needed, directory, then the stream.
 */
#include "platform/sources/testing/BiffBuilder.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace biffbuild {

// Low byte first; nothing is appended, so b must already hold at least at + 2 bytes (at + 4 for
// put32).
void put16(QByteArray& b, qsizetype at, quint16 v) {
    for (int k = 0; k < 2; ++k) b[at + k] = char(v >> (8 * k));
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char(v >> (8 * k));
}

// The 4-byte header is the type, then the body's length.
QByteArray record(quint16 type, const QByteArray& body) {
    QByteArray r(4, '\0');
    put16(r, 0, type);
    put16(r, 2, quint16(body.size()));
    return r + body;
}

// A 16-byte body: 0x0600 in its first two bytes, the kind in the next two, the rest zero.
QByteArray bof(quint16 kind) {
    QByteArray b(16, '\0');
    put16(b, 0, 0x0600);
    put16(b, 2, kind);
    return record(0x0809, b);
}

// Bytes 4 and 5 stay zero; the double's 8 bytes are copied in the host's byte order.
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

// Row, column, two zero bytes, the 16-bit length at 6, byte 8 left zero, then the Latin-1 bytes.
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

// Bytes 12 and 13 of the formula body are set to 0xFF. The STRING body is a 16-bit length and a
// zero byte before the text.
QByteArray textFormula(quint16 row, quint16 column, const QByteArray& latin1) {
    QByteArray f = cellHead(row, column, 22);
    f[12] = char(0xFF);
    f[13] = char(0xFF);
    QByteArray s(3, '\0');
    put16(s, 0, quint16(latin1.size()));
    return record(0x0006, f) + record(0x0207, s + latin1);
}

// Each entry record is 13 bytes (4 of header, 9 of body), and its offset field is its body's first
// 4 bytes. With two entries after a 20-byte BOF, the fields are at 24 and 37. All are set to the
// globals' size once its EOF is added, which is where the sheet's BOF begins.
QByteArray workbookStream(const QByteArray& sheetRecords, int entries) {
    QByteArray globals = bof(0x0005);
    const qsizetype entryAt = globals.size();
    for (int k = 0; k < entries; ++k) globals += record(0x0085, QByteArray("\0\0\0\0\0\0\x01\0S", 9));
    globals += record(0x000A, {});
    for (int k = 0; k < entries; ++k) put32(globals, entryAt + k * 13 + 4, quint32(globals.size()));
    return globals + bof(0x0010) + sheetRecords + record(0x000A, {});
}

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

// The stream is padded to at least 4096 bytes, then to whole sectors. For 5000 bytes: 10 sectors,
// 2 to 11, chained 3, 4, … 11 and then kEnd, so firstExtra is 12. The one FAT sector names 128
// sectors.
QByteArray Compound::bytes() const {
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

// Row 0 holds the field name, so this sheet holds one record.
QByteArray oneSheet() { return workbookStream(number(0, 0, 1) + number(1, 0, 2)); }

// Each entry's offset field, its body's first byte, is noted and patched as that sheet is
// appended. entryAt receives the sheet's index and its true offset.
QByteArray bookStream(const QList<QByteArray>& sheets, const std::function<quint32(int, quint32)>& entryAt,
                      const QList<QByteArray>& names, const QByteArray& sheetBof) {
    QByteArray globals = bof(0x0005);
    std::vector<qsizetype> entries;
    for (qsizetype k = 0; k < sheets.size(); ++k) {
        const QByteArray name = k < names.size() ? names[k] : k == 0 ? QByteArray("S") : "S" + QByteArray::number(k + 1);
        QByteArray entry(8, '\0');
        entry[6] = char(name.size());
        entries.push_back(globals.size() + 4);
        globals += record(0x0085, entry + name);
    }
    globals += record(0x000A, {});
    QByteArray stream = globals;
    for (qsizetype k = 0; k < sheets.size(); ++k) {
        const auto at = quint32(stream.size());
        put32(stream, entries[size_t(k)], entryAt ? entryAt(int(k), at) : at);
        stream += sheetBof + sheets[k] + record(0x000A, {});
    }
    return stream;
}

// The loop finds the fewest FAT sectors F whose 128 entries each cover F, the D DIFAT sectors, the
// directory and the stream. For 20000 stream sectors, F = 157 gives 20096 < 20159, while F = 158
// with D = 1 gives 20224 ≥ 20160.
QByteArray largeCompound(QByteArray stream) {
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');  // a shorter one goes to the mini stream
    stream.append((512 - stream.size() % 512) % 512, '\0');
    const quint32 streamSectors = quint32(stream.size() / 512);
    // F FAT sectors and D DIFAT sectors (127 FAT sectors named in each, past the header's 109) cover
    // themselves, the directory and the stream.
    quint32 fatSectors = 1, difatSectors = 0;
    while (true) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (fatSectors * 128 >= fatSectors + difatSectors + 1 + streamSectors) break;
        ++fatSectors;
    }
    const quint32 directory = fatSectors + difatSectors;
    std::vector<quint32> fatAt;
    for (quint32 k = 0; k < std::min<quint32>(fatSectors, 109); ++k) fatAt.push_back(k);
    QByteArray fat(qsizetype(fatSectors) * 512, '\0');
    // Sectors 0 to F−1 are marked as FAT and the D after them as DIFAT. The directory's chain is
    // one sector long. The stream's sectors from directory + 1 each point to the next, and the
    // last to kEnd.
    for (quint32 k = 0; k < fatSectors * 128; ++k) {
        quint32 next = kFree;
        if (k < fatSectors) next = kFatSector;
        else if (k < directory) next = 0xFFFFFFFC;  // a DIFAT sector
        else if (k == directory) next = kEnd;
        else if (k <= directory + streamSectors) next = k == directory + streamSectors ? kEnd : k + 1;
        put32(fat, 4 * k, next);
    }
    QByteArray difat(qsizetype(difatSectors) * 512, '\0');
    // Each DIFAT sector names 127 FAT sectors past the header's 109. Its last 4 bytes name the
    // next DIFAT sector, or kEnd.
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 named = 109 + d * 127 + k;
            put32(difat, qsizetype(d) * 512 + 4 * k, named < fatSectors ? named : kFree);
        }
        put32(difat, qsizetype(d) * 512 + 508, d + 1 < difatSectors ? fatSectors + d + 1 : kEnd);
    }
    QByteArray header = compoundHeader(fatAt, directory, difatSectors > 0 ? fatSectors : kEnd);
    // compoundHeader wrote only the listed count (at most 109) at 0x2C. Here the whole count is
    // written there, and the DIFAT count at 0x48.
    put32(header, 0x2C, fatSectors);
    put32(header, 0x48, difatSectors);
    return header + fat + difat + workbookDirectory(directory + 1, quint32(stream.size())) + stream;
}

}  // namespace biffbuild
