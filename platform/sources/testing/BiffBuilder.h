#pragma once

// Excel 97-2003 workbooks built byte by byte (a compound file around a BIFF8 stream), sound or damaged on
// purpose, for the tests and benchmarks of the workbook reader.
#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

namespace biffbuild {

constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

void put16(QByteArray& b, qsizetype at, quint16 v);
void put32(QByteArray& b, qsizetype at, quint32 v);

// A BIFF record of its type and body.
QByteArray record(quint16 type, const QByteArray& body);
QByteArray bof(quint16 kind);  // 0x0005 the workbook's, 0x0010 a worksheet's
QByteArray number(quint16 row, quint16 column, double value);
QByteArray dimensions(quint32 rows, quint16 columns);
// A cell record's body of `size` bytes, its row and column set.
QByteArray cellHead(quint16 row, quint16 column, qsizetype size);
QByteArray label(quint16 row, quint16 column, const QByteArray& latin1);
QByteArray errorCell(quint16 row, quint16 column);
// A formula whose text result follows in a STRING record.
QByteArray textFormula(quint16 row, quint16 column, const QByteArray& latin1);

// A Workbook stream: `entries` sheet entries all naming the one sheet "S", whose records follow.
QByteArray workbookStream(const QByteArray& sheetRecords, int entries = 1);
QByteArray oneSheet();  // one sheet of two numbers in column A

// A Workbook stream of sheets, each given by its records (`sheetBof`, by default a worksheet's BOF, and an
// EOF added), with an entry for each named by `names` (Latin-1; "S", "S2", "S3"… for those it does not name); `entryAt`
// may point an entry elsewhere than at its sheet's BOF.
QByteArray bookStream(const QList<QByteArray>& sheets, const std::function<quint32(int, quint32)>& entryAt = {},
                      const QList<QByteArray>& names = {}, const QByteArray& sheetBof = bof(0x0010));

// A compound file's header: its FAT in the sectors `fatSectors` lists (at most 109), the directory at
// sector `directoryAt`.
QByteArray compoundHeader(const std::vector<quint32>& fatSectors, quint32 directoryAt, quint32 difatStart);
// A directory sector of the root and one stream, "Workbook", of `size` bytes from sector `start`.
QByteArray workbookDirectory(quint32 start, quint32 size);

// A compound file of 512-byte sectors: sector 0 the FAT, sector 1 the directory, then the stream (kept
// out of the mini stream) and any sectors `extra` holds. `fat` may change the FAT before it is written.
struct Compound {
    explicit Compound(QByteArray s) : stream(std::move(s)) {}

    QByteArray stream;
    QByteArray extra;  // whole sectors after the stream's
    std::function<void(std::vector<quint32>&, quint32 firstExtra)> fat;
    quint32 difatStart = kEnd;

    QByteArray bytes() const;
};

// A compound file around a stream of any size: FAT sectors first (as many as it takes), then the DIFAT
// sectors that list those past the header's 109, then the directory, then the stream.
QByteArray largeCompound(QByteArray stream);

}  // namespace biffbuild
