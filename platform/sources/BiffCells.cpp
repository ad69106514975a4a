/*
 * Reads typed cell values from an Excel 97-2003 workbook file. Container finds the named stream
 * inside the compound file by following sector chains through the FAT, or the mini FAT for a small
 * stream. readTypedCells walks that stream's records once: BOUNDSHEET records map each sheet's BOF
 * offset to its name, and a later BOF at that offset makes that sheet current. FORMULA, STRING,
 * LABELSST and BOOLERR records then fill its hash, so other cell records are not kept. SST and its
 * CONTINUE records are gathered into SharedStrings and decoded as soon as another record type
 * arrives, which gives LABELSST indexes their table.
 */
#include "platform/sources/BiffCells.h"

#include <cstring>
#include <optional>
#include <vector>

namespace sources::biff {
namespace {

// Ends every sector chain.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Sector numbers above this are markers, not sectors, so header and DIFAT entries above it are
// skipped.
constexpr quint32 kMaxSector = 0xFFFFFFFA;

// Little-endian numbers of the file; 0 past its end.
quint64 little(const QByteArray& b, qsizetype at, int bytes) {
    if (at < 0 || at + bytes > b.size()) return 0;
    quint64 v = 0;
    // Reads from the last byte down, so b[at] ends lowest: bytes 0x34 0x12 give 0x1234.
    // Out-of-range reads give 0, so a short record reads zeros rather than past its end.
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | quint8(b.at(at + k));
    return v;
}
quint16 u16(const QByteArray& b, qsizetype at) { return quint16(little(b, at, 2)); }
quint32 u32(const QByteArray& b, qsizetype at) { return quint32(little(b, at, 4)); }

// The compound file container around the workbook stream (just enough to read one stream).
class Container {
public:
    explicit Container(const QByteArray& file) : f_(file) {}

    std::optional<QByteArray> stream(const QString& wanted) {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        // A file shorter than one 512-byte header, or without the container's eight-byte
        // signature, holds no stream.
        if (f_.size() < 512 || std::memcmp(f_.constData(), signature, 8) != 0) return std::nullopt;
        shift_ = u16(f_, 0x1E);
        // The sector size is 1 << shift_: 512 or 4096 bytes.
        if (shift_ != 9 && shift_ != 12) return std::nullopt;
        if (!readFat()) return std::nullopt;
        const QByteArray directory = chain(fat_, u32(f_, 0x30));
        QByteArray root;
        quint32 rootStart = 0, rootSize = 0;
        // Directory entries are 128 bytes each. The name's byte count at 0x40 includes a two-byte
        // terminator and is capped at 64: "Workbook" takes 18 bytes, giving 18 / 2 - 1 = 8
        // characters.
        for (qsizetype e = 0; e + 128 <= directory.size(); e += 128) {
            const int nameBytes = std::min<int>(u16(directory, e + 0x40), 64);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + e),
                                                    std::max(0, nameBytes / 2 - 1));
            const auto type = quint8(directory[e + 0x42]);
            const quint32 start = u32(directory, e + 0x74), size = u32(directory, e + 0x78);
            // The root entry's chain holds the mini stream; a small wanted stream can use it only
            // if the root entry comes earlier in the directory.
            if (type == 5) {
                rootStart = start;
                rootSize = size;
            } else if (type == 2 && name == wanted) {
                // A stream at least as large as the header's cutoff is read from the FAT; chains
                // are whole sectors, so the result is cut to the stream's size.
                if (size >= u32(f_, 0x38)) return chain(fat_, start).left(size);
                // A small stream lives in the mini stream, in 64-byte sectors.
                root = chain(fat_, rootStart).left(rootSize);
                std::vector<quint32> miniFat;
                const QByteArray mf = chain(fat_, u32(f_, 0x3C));
                for (qsizetype k = 0; k + 4 <= mf.size(); k += 4) miniFat.push_back(u32(mf, k));
                // Shift 6 gives 64-byte mini sectors, read from the root's data with no header
                // offset.
                return chainIn(root, miniFat, start, 6).left(size);
            }
        }
        return std::nullopt;
    }

private:
    // The header takes the first sector's room, so sector n starts at (n + 1) << shift_: sector 0
    // of a 512-byte file starts at 512.
    qsizetype sectorOffset(quint32 sector) const { return (qsizetype(sector) + 1) << shift_; }

    // Collects the FAT: up to 109 FAT sector numbers from the header, then more from the DIFAT
    // chain, then each listed sector's entries appended in turn to fat_. Any sector past the
    // file's end fails the whole read.
    bool readFat() {
        const qsizetype sectorSize = qsizetype(1) << shift_;
        std::vector<quint32> fatSectors;
        for (int k = 0; k < 109; ++k) {
            const quint32 s = u32(f_, 0x4C + 4 * k);
            if (s <= kMaxSector) fatSectors.push_back(s);
        }
        quint32 difat = u32(f_, 0x44);
        // The guard stops a DIFAT chain that loops back on itself.
        for (quint32 guard = 0; difat <= kMaxSector && guard < 100000; ++guard) {
            const qsizetype at = sectorOffset(difat);
            if (at + sectorSize > f_.size()) return false;
            // All but the last four bytes are FAT sector numbers; the last four name the next
            // DIFAT sector. A 512-byte sector gives 127 entries.
            for (qsizetype k = 0; k < sectorSize / 4 - 1; ++k) {
                const quint32 s = u32(f_, at + 4 * k);
                if (s <= kMaxSector) fatSectors.push_back(s);
            }
            difat = u32(f_, at + sectorSize - 4);
        }
        for (quint32 s : fatSectors) {
            const qsizetype at = sectorOffset(s);
            if (at + sectorSize > f_.size()) return false;
            for (qsizetype k = 0; k < sectorSize / 4; ++k) fat_.push_back(u32(f_, at + 4 * k));
        }
        return true;
    }

    QByteArray chain(const std::vector<quint32>& table, quint32 start) const { return chainIn(f_, table, start, shift_); }

    // Joins the sectors of the chain from start by following table. A number past the table ends
    // the chain, and the guard stops a loop, since a chain cannot visit more sectors than the
    // table has. A last sector cut short by the data's end contributes only what remains.
    static QByteArray chainIn(const QByteArray& data, const std::vector<quint32>& table, quint32 start, int shift) {
        QByteArray out;
        const qsizetype size = qsizetype(1) << shift;
        // The container's own sectors are offset by its header; the mini stream's are not.
        const qsizetype base = shift >= 9 ? size : 0;
        for (quint32 s = start, guard = 0; s != kEndOfChain && s < table.size() && guard <= table.size(); ++guard) {
            const qsizetype at = base + qsizetype(s) * size;
            if (at + size > data.size()) {
                out.append(data.mid(at));
                break;
            }
            out.append(data.constData() + at, size);
            s = table[s];
        }
        return out;
    }

    const QByteArray& f_;
    int shift_ = 9;
    std::vector<quint32> fat_;
};

// A string of the workbook format: characters compressed (one byte each) or UTF-16.
QString biffString(const QByteArray& r, qsizetype at, int count, bool wide) {
    if (wide) {
        // The count is clipped to the bytes left: 5 wide characters with 7 bytes left give 7 / 2 =
        // 3 characters.
        const qsizetype bytes = std::min<qsizetype>(qsizetype(count) * 2, r.size() - at);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(r.constData() + at), bytes / 2);
    }
    const qsizetype bytes = std::min<qsizetype>(count, r.size() - at);
    return QString::fromLatin1(r.constData() + at, bytes);
}

// The shared strings: the SST record and the CONTINUE records after it, read as one. A string's
// characters may run on into the next record, which then starts with one byte saying again whether they
// are one byte or two each; anything else runs on as it stands.
class SharedStrings {
public:
    void add(const QByteArray& record) { parts_.push_back(record); }

    // Each string is a character count, a flags byte, a run count when bit 0x08 is set and an
    // extra length when bit 0x04 is set. Then come the characters, four bytes per run and the
    // extra bytes, which are skipped. Reading stops when a count or flags byte can no longer be
    // read.
    std::vector<QString> read() {
        std::vector<QString> out;
        part_ = 0;
        at_ = 8;  // the total and unique counts
        while (true) {
            const std::optional<quint16> count = u16v();
            const std::optional<quint8> flags = byte();
            if (!count || !flags) break;
            quint16 runs = 0;
            quint32 extra = 0;
            if (*flags & 0x08) runs = u16v().value_or(0);
            if (*flags & 0x04) extra = u32v().value_or(0);
            out.push_back(chars(*count, *flags & 0x01));
            skip(qsizetype(runs) * 4 + extra);
        }
        return out;
    }

private:
    // Moves past exhausted parts, starting each new one at 0; false once every part is used up.
    bool ready() {
        while (part_ < parts_.size() && at_ >= parts_[part_].size()) {
            ++part_;
            at_ = 0;
        }
        return part_ < parts_.size();
    }
    std::optional<quint8> byte() {
        if (!ready()) return std::nullopt;
        return quint8(parts_[part_][at_++]);
    }
    std::optional<quint16> u16v() {
        const auto lo = byte(), hi = byte();
        if (!lo || !hi) return std::nullopt;
        return quint16(*lo | (*hi << 8));
    }
    std::optional<quint32> u32v() {
        const auto lo = u16v(), hi = u16v();
        if (!lo || !hi) return std::nullopt;
        return quint32(*lo) | (quint32(*hi) << 16);
    }
    void skip(qsizetype bytes) {
        while (bytes > 0 && ready()) {
            const qsizetype step = std::min(bytes, parts_[part_].size() - at_);
            at_ += step;
            bytes -= step;
        }
    }
    // Takes as many whole characters as the current part holds. When it runs out mid-string, the
    // next part's first byte gives the width again through bit 0.
    QString chars(int count, bool wide) {
        QString text;
        while (count > 0 && part_ < parts_.size()) {
            if (at_ >= parts_[part_].size()) {
                if (++part_ >= parts_.size()) break;
                at_ = 0;
                if (!parts_[part_].isEmpty()) wide = quint8(parts_[part_][at_++]) & 0x01;
                continue;
            }
            const QByteArray& r = parts_[part_];
            const int width = wide ? 2 : 1;
            const int here = int(std::min<qsizetype>(count, (r.size() - at_) / width));
            text += biffString(r, at_, here, wide);
            at_ += qsizetype(here) * width;
            count -= here;
            // No whole character fits but bytes remain: a two-byte character split across parts.
            if (here == 0 && at_ < r.size()) break;  // half a character: a broken file
        }
        return text;
    }

    std::vector<QByteArray> parts_;
    size_t part_ = 0;
    qsizetype at_ = 0;
};

}  // namespace

// Null for an unknown sheet or a cell not held; the pointer points into that sheet's hash.
const QVariant* TypedCells::find(const QString& sheet, unsigned row, unsigned column) const {
    const auto s = sheets.find(sheet);
    if (s == sheets.end()) return nullptr;
    const auto c = s->second.constFind(key(row, column));
    return c == s->second.constEnd() ? nullptr : &*c;
}

TypedCells readTypedCells(const QByteArray& file) {
    TypedCells cells;
    Container container(file);
    const std::optional<QByteArray> book = container.stream(QStringLiteral("Workbook"));
    if (!book) return cells;
    const QByteArray& w = *book;

    // A BOF at an offset no BOUNDSHEET named, such as the globals' own, clears current, so its
    // records fill no sheet.
    QHash<quint32, QString> sheetAt;  // stream offset of each worksheet's BOF -> its name
    QHash<quint64, QVariant>* current = nullptr;
    // A formula whose text result follows in a STRING record.
    bool stringPending = false;
    quint64 pendingKey = 0;
    // The shared strings, read here because FreeXL garbles one that runs on into a CONTINUE record.
    SharedStrings shared;
    std::vector<QString> strings;
    bool inShared = false;
    for (qsizetype at = 0; at + 4 <= w.size();) {
        const quint16 type = u16(w, at), length = u16(w, at + 2);
        // mid clips a body that runs past the stream, and the record is still taken.
        const QByteArray r = w.mid(at + 4, length);
        if (type == 0x00FC || (inShared && type == 0x003C)) {  // SST, CONTINUE
            shared.add(r);
            inShared = true;
            at += 4 + length;
            continue;
        }
        if (inShared) {
            strings = shared.read();
            inShared = false;
        }
        if (type == 0x0085 && r.size() >= 8) {  // BOUNDSHEET
            const int count = quint8(r[6]);
            // The name's character count is at byte 6, its width flag at 7 and its characters from
            // 8.
            sheetAt.insert(u32(r, 0), biffString(r, 8, count, quint8(r[7]) & 1));
        } else if (type == 0x0809) {  // BOF
            const auto s = sheetAt.constFind(quint32(at));
            // Indexing adds the sheet's entry, so a named sheet shows up even with no cells.
            current = s == sheetAt.constEnd() ? nullptr : &cells.sheets[*s];
            // Cleared so a formula's text cannot land on a STRING of another sheet.
            stringPending = false;
        } else if (current && type == 0x0006 && r.size() >= 14) {  // FORMULA
            const quint64 k = TypedCells::key(u16(r, 0), u16(r, 2));
            stringPending = false;
            // 0xFF in bytes 12 and 13 marks a result that is no number, its kind in byte 6;
            // otherwise bytes 6 to 13 hold the double.
            if (quint8(r[12]) == 0xFF && quint8(r[13]) == 0xFF) {
                switch (quint8(r[6])) {
                case 0:
                    stringPending = true;
                    pendingKey = k;
                    break;
                case 1: current->insert(k, QVariant(r[8] != 0)); break;
                default: current->insert(k, QVariant()); break;  // an error, or an empty text
                }
            } else {
                const quint64 bits = little(r, 6, 8);
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                current->insert(k, QVariant(d));
            }
        } else if (current && type == 0x0207 && stringPending && r.size() >= 3) {  // STRING
            // Character count at byte 0, width flag at 2, characters from 3; an empty text is
            // stored as Null.
            const QString text = biffString(r, 3, u16(r, 0), quint8(r[2]) & 1);
            current->insert(pendingKey, text.isEmpty() ? QVariant() : QVariant(text));
            stringPending = false;
        } else if (current && type == 0x00FD && r.size() >= 10) {  // LABELSST
            const quint32 index = u32(r, 6);
            // An index past the table leaves the cell unset.
            if (index < strings.size()) {
                const QString& text = strings[index];
                current->insert(TypedCells::key(u16(r, 0), u16(r, 2)), text.isEmpty() ? QVariant() : QVariant(text));
            }
        } else if (current && type == 0x0205 && r.size() >= 8) {  // BOOLERR
            const quint64 k = TypedCells::key(u16(r, 0), u16(r, 2));
            // A nonzero byte 7 marks an error, stored as Null; otherwise byte 6 is the boolean.
            current->insert(k, r[7] != 0 ? QVariant() : QVariant(r[6] != 0));
        }
        at += 4 + length;
    }
    return cells;
}

}  // namespace sources::biff
