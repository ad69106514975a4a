#include "platform/sources/BiffBook.h"

#include "platform/sources/BiffStrings.h"
#include "platform/sources/CompoundFile.h"
#include "platform/sources/LittleEndian.h"
#include "platform/sources/NumberFormat.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace sources::biff {
namespace {

enum Record : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// An Excel 97-2003 sheet's size: a book that claims more is damaged (and would take ages to walk).
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;

struct SheetEntry {
    quint32 offset = 0;
    QString name;
};

double fromBits(quint64 bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A number packed in 30 bits: a whole number or the top of a double, perhaps a hundredth of it.
double rkValue(quint32 rk) {
    const double v = (rk & 0x02) ? double(qint32(rk) >> 2) : fromBits(quint64(rk & 0xFFFFFFFC) << 32);
    return (rk & 0x01) ? v / 100.0 : v;
}

class Reader {
public:
    explicit Reader(const QByteArray& stream) : w_(stream) {}

    Book read() {
        Book book;
        const std::optional<qsizetype> globalsEnd = globals(book.problem);
        if (!globalsEnd) {
            if (book.problem == Book::Problem::None) book.problem = Book::Problem::Damaged;
            return book;
        }
        for (const SheetEntry& entry : sheetEntries_) {
            Sheet sheet;
            sheet.name = entry.name;
            if (!worksheet(entry.offset, sheet) || sheet.rows > kMaxRows || sheet.columns > kMaxColumns) {
                book.problem = Book::Problem::Damaged;
                return book;
            }
            book.sheets.push_back(std::move(sheet));
        }
        return book;
    }

private:
    // The record at `at`: its type and body, or nothing when it runs past the stream. The body is no copy:
    // it points into the stream, which outlives every record read from it.
    bool record(qsizetype at, quint16& type, QByteArray& body) const {
        if (at + 4 > w_.size()) return false;
        type = u16(w_, at);
        const quint16 length = u16(w_, at + 2);
        if (at + 4 + length > w_.size()) return false;
        body = QByteArray::fromRawData(w_.constData() + at + 4, length);
        return true;
    }

    // The workbook's own records up to its EOF; the end of them, or nothing for a damaged or locked book.
    std::optional<qsizetype> globals(Book::Problem& problem) {
        quint16 type = 0;
        QByteArray r;
        if (!record(0, type, r) || type != kBof || u16(r, 2) != 0x0005) return std::nullopt;
        if (u16(r, 0) != 0x0600) return std::nullopt;  // Excel 97-2003 only
        SharedStrings shared;
        bool inShared = false;
        for (qsizetype at = 4 + r.size(); record(at, type, r); at += 4 + r.size()) {
            if (type == kSst || (inShared && type == kContinue)) {
                shared.add(r);
                inShared = true;
                continue;
            }
            if (inShared) {
                strings_ = shared.read();
                inShared = false;
            }
            switch (type) {
            case kFilePass: problem = Book::Problem::Encrypted; return std::nullopt;
            case kDateMode: from1904_ = u16(r, 0) == 1; break;
            case kFormat: {
                const int index = u16(r, 0);
                formats_.insert(index, unicodeText(r, 2, 2).text);
                break;
            }
            case kXf: xfFormats_.push_back(u16(r, 2)); break;
            case kBoundSheet:
                if (r.size() >= 8 && quint8(r.at(5)) == 0)  // worksheets only: no chart, macro or module sheets
                    sheetEntries_.push_back({u32(r, 0), unicodeText(r, 6, 1).text});
                break;
            case kEof:
                walked_.emplace(0, at + 4);
                return at + 4;
            default: break;
            }
        }
        return std::nullopt;
    }

    DateKind kindOfXf(quint16 xf) {
        if (xf >= xfFormats_.size()) return DateKind::None;
        const int format = xfFormats_[xf];
        const auto known = kinds_.constFind(format);
        if (known != kinds_.constEnd()) return *known;
        const auto code = formats_.constFind(format);
        const DateKind kind = code != formats_.constEnd() ? dateKindOfCode(*code) : dateKindOfBuiltIn(format);
        kinds_.insert(format, kind);
        return kind;
    }

    void number(Sheet& sheet, quint16 row, quint16 column, quint16 xf, double value) {
        put(sheet, row, column, dateValue(value, kindOfXf(xf), from1904_));
    }
    // Cells come row by row in column order from every writer known; a record for the cell just put (a
    // formula's STRING) replaces it there. Any other order is sorted once the sheet is read.
    void put(Sheet& sheet, quint16 row, quint16 column, QVariant value) {
        const quint32 key = Sheet::key(row, column);
        std::vector<SheetCell>& cells = sheet.cells;
        if (cells.empty() && room_ > 0) cells.reserve(room_);
        if (!cells.empty() && cells.back().key == key) {
            cells.back().value = std::move(value);
        } else {
            if (!cells.empty() && cells.back().key > key) cellsInOrder_ = false;
            cells.push_back({key, quint32(cells.size()), std::move(value)});
        }
        sheet.rows = std::max<unsigned>(sheet.rows, row + 1u);
        sheet.columns = std::max<unsigned>(sheet.columns, column + 1u);
    }
    // The cells by key, the last record of each cell kept, and without Nulls: those read as cells not held.
    void settle(Sheet& sheet) const {
        std::vector<SheetCell>& cells = sheet.cells;
        if (!cellsInOrder_)
            std::sort(cells.begin(), cells.end(), [](const SheetCell& a, const SheetCell& b) {
                return a.key != b.key ? a.key < b.key : a.order < b.order;
            });
        size_t kept = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k + 1 < cells.size() && cells[k + 1].key == cells[k].key) continue;  // a later record replaced it
            if (!cells[k].value.isValid()) continue;
            if (kept != k) cells[kept] = std::move(cells[k]);
            ++kept;
        }
        cells.erase(cells.begin() + qsizetype(kept), cells.end());
        if (cells.capacity() > 2 * cells.size() + 64) cells.shrink_to_fit();  // the range claimed was larger
    }
    static QVariant textValue(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

    // Where the bytes no part of the book has walked end from `at` on: the next part's start or the end of
    // the stream; `at` itself when a part holds it.
    qsizetype freeUntil(qsizetype at) const {
        const auto next = walked_.upper_bound(at);
        if (next != walked_.begin() && std::prev(next)->second > at) return at;
        return next == walked_.end() ? w_.size() : next->first;
    }

    // The cells of the worksheet whose BOF is at `at`, up to its EOF. Charts inside the sheet have BOF
    // and EOF of their own, and no cells of the sheet.
    bool worksheet(quint32 at, Sheet& sheet) {
        quint16 type = 0;
        QByteArray r;
        if (!record(at, type, r) || type != kBof) return false;
        // Each byte belongs to one part of the book: sheets that share bytes (two entries for one sheet, a
        // sheet inside another or inside one of its records) would cost a walk each, so they are damage.
        // A sheet's records follow one another, so it may run up to the next bytes walked.
        const qsizetype free = freeUntil(at);
        int depth = 0;
        cellsInOrder_ = true;
        room_ = 0;
        bool stringPending = false;
        quint16 pendingRow = 0, pendingColumn = 0;
        for (qsizetype p = at; record(p, type, r); p += 4 + r.size()) {
            if (p + 4 + r.size() > free) return false;
            if (type == kBof) {
                ++depth;
                continue;
            }
            if (type == kEof) {
                if (--depth == 0) {
                    walked_.emplace(at, p + 4 + r.size());
                    settle(sheet);
                    return true;
                }
                continue;
            }
            if (depth != 1) continue;
            const quint16 row = u16(r, 0), column = u16(r, 2), xf = u16(r, 4);
            if (type != kString) stringPending = false;
            switch (type) {
            case kDimensions:
                if (r.size() >= 12) {
                    sheet.rows = std::max(sheet.rows, u32(r, 4));
                    sheet.columns = std::max<unsigned>(sheet.columns, u16(r, 10));
                    // Room for the cells at once, once there is a first, but for no more than the rest of the
                    // stream can hold (a cell record takes at least 14 bytes): the range claimed may be far larger.
                    const qint64 claimed = qint64(std::min(sheet.rows, kMaxRows)) * std::min(sheet.columns, kMaxColumns);
                    room_ = size_t(std::min<qint64>(claimed, (w_.size() - p) / 14));
                }
                break;
            case kNumber:
                if (r.size() >= 14) number(sheet, row, column, xf, fromBits(little(r, 6, 8)));
                break;
            case kRk:
                if (r.size() >= 10) number(sheet, row, column, xf, rkValue(u32(r, 6)));
                break;
            case kMulRk:
                for (qsizetype k = 4, c = column; k + 6 <= r.size() - 2; k += 6, ++c)
                    number(sheet, row, quint16(c), u16(r, k), rkValue(u32(r, k + 2)));
                break;
            case kLabel:
            case kRString:
                if (r.size() >= 8) put(sheet, row, column, textValue(unicodeText(r, 6, 2).text));
                break;
            case kLabelSst:
                if (r.size() >= 10) {
                    const quint32 index = u32(r, 6);
                    put(sheet, row, column, index < strings_.size() ? textValue(strings_[index]) : QVariant());
                }
                break;
            case kBoolErr:
                if (r.size() >= 8) put(sheet, row, column, r.at(7) != 0 ? QVariant() : QVariant(r.at(6) != 0));
                break;
            case kFormula:
                if (r.size() < 14) break;
                if (quint8(r.at(12)) == 0xFF && quint8(r.at(13)) == 0xFF) {
                    switch (quint8(r.at(6))) {
                    case 0:  // a text, in the STRING record that follows
                        stringPending = true;
                        pendingRow = row;
                        pendingColumn = column;
                        put(sheet, row, column, QVariant());
                        break;
                    case 1: put(sheet, row, column, QVariant(r.at(8) != 0)); break;
                    default: put(sheet, row, column, QVariant()); break;  // an error, or an empty text
                    }
                } else {
                    number(sheet, row, column, xf, fromBits(little(r, 6, 8)));
                }
                break;
            case kString:
                if (stringPending) put(sheet, pendingRow, pendingColumn, textValue(unicodeText(r, 0, 2).text));
                stringPending = false;
                break;
            default: break;
            }
        }
        return false;  // the stream ends inside the sheet
    }

    const QByteArray& w_;
    std::map<qsizetype, qsizetype> walked_;  // the parts of the stream walked so far: start, end (none overlap)
    bool cellsInOrder_ = true;  // the sheet's cells so far came in key order
    size_t room_ = 0;           // cells to make room for at the sheet's first
    bool from1904_ = false;
    std::vector<QString> strings_;
    QHash<int, QString> formats_;
    std::vector<quint16> xfFormats_;
    QHash<int, DateKind> kinds_;
    std::vector<SheetEntry> sheetEntries_;
};

}  // namespace

Book readBook(QByteArray file) {
    std::optional<QByteArray> stream = compoundStream(std::move(file), QStringLiteral("Workbook"));
    if (!stream) return {Book::Problem::Damaged, {}};
    return Reader(*stream).read();
}

}  // namespace sources::biff
