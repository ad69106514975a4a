#include "platform/sources/CompoundFile.h"

#include "platform/sources/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sources::biff {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxSector = 0xFFFFFFFA;

// Where a stream's bytes lie in the file: runs of sectors that follow one another, in the stream's order.
struct Piece {
    qsizetype at = 0;
    qsizetype size = 0;
};

class Container {
public:
    Container(const QByteArray& file, CompoundWork* work) : f_(file), work_(work) {}

    // The stream named `wanted`. With `inPlace`, a stream whose sectors lie in the file in their chain's order
    // is not copied: its pieces are set there and the bytes returned are empty.
    std::optional<QByteArray> stream(const QString& wanted, std::vector<Piece>* inPlace = nullptr) {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (f_.size() < 512 || std::memcmp(f_.constData(), signature, 8) != 0) return std::nullopt;
        shift_ = u16(f_, 0x1E);
        if (shift_ != 9 && shift_ != 12) return std::nullopt;
        if (!readFat()) return std::nullopt;
        const std::optional<QByteArray> chained = chain(fat_, u32(f_, 0x30));
        if (!chained) return std::nullopt;
        const QByteArray& directory = *chained;
        quint32 rootStart = 0, rootSize = 0;
        for (qsizetype e = 0; e + 128 <= directory.size(); e += 128) {
            if (quint8(directory[e + 0x42]) == 5) {
                rootStart = u32(directory, e + 0x74);
                rootSize = u32(directory, e + 0x78);
            }
        }
        for (qsizetype e = 0; e + 128 <= directory.size(); e += 128) {
            const int nameBytes = std::min<int>(u16(directory, e + 0x40), 64);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + e),
                                                    std::max(0, nameBytes / 2 - 1));
            if (quint8(directory[e + 0x42]) != 2 || name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            const quint32 start = u32(directory, e + 0x74), size = u32(directory, e + 0x78);
            std::optional<QByteArray> bytes;
            if (size >= u32(f_, 0x38)) {
                if (inPlace) {
                    if (forward(start, size, *inPlace)) return QByteArray();
                    inPlace->clear();
                }
                bytes = chain(fat_, start, size);
            } else {  // a small stream lives in the mini stream, in 64-byte sectors
                const std::optional<QByteArray> root = chain(fat_, rootStart);
                const std::optional<QByteArray> mf = chain(fat_, u32(f_, 0x3C));
                if (!root || !mf) return std::nullopt;
                std::vector<quint32> miniFat;
                for (qsizetype k = 0; k + 4 <= mf->size(); k += 4) miniFat.push_back(u32(*mf, k));
                bytes = chainIn(root->left(rootSize), miniFat, start, 6, size);
            }
            if (!bytes || bytes->size() < qsizetype(size)) return std::nullopt;  // the file is cut short, or loops
            return bytes->left(size);
        }
        return std::nullopt;
    }

private:
    qsizetype sectorOffset(quint32 sector) const { return (qsizetype(sector) + 1) << shift_; }

    // Sectors the file holds after its header: no table or chain of a sound file is longer.
    qsizetype sectorCount() const { return ((f_.size() + (qsizetype(1) << shift_) - 1) >> shift_) - 1; }

    // The FAT, from the sectors the header and the DIFAT chain name. A DIFAT chain that runs longer than
    // the file, or names more FAT sectors than the file holds, is a damaged file (often one that loops).
    bool readFat() {
        const qsizetype sectorSize = qsizetype(1) << shift_;
        const qsizetype sectors = sectorCount();
        std::vector<quint32> fatSectors;
        for (int k = 0; k < 109; ++k) {
            const quint32 s = u32(f_, 0x4C + 4 * k);
            if (s <= kMaxSector) fatSectors.push_back(s);
        }
        quint32 difat = u32(f_, 0x44);
        for (qsizetype steps = 0; difat <= kMaxSector; ++steps) {
            const qsizetype at = sectorOffset(difat);
            if (steps >= sectors || at + sectorSize > f_.size()) return false;
            countSector();
            for (qsizetype k = 0; k < sectorSize / 4 - 1; ++k) {
                const quint32 s = u32(f_, at + 4 * k);
                if (s <= kMaxSector) fatSectors.push_back(s);
            }
            if (qsizetype(fatSectors.size()) > sectors) return false;
            difat = u32(f_, at + sectorSize - 4);
        }
        if (qsizetype(fatSectors.size()) > sectors) return false;
        fat_.reserve(fatSectors.size() * size_t(sectorSize / 4));
        for (quint32 s : fatSectors) {
            const qsizetype at = sectorOffset(s);
            if (at + sectorSize > f_.size()) return false;
            countSector();
            for (qsizetype k = 0; k < sectorSize / 4; ++k) fat_.push_back(u32(f_, at + 4 * k));
        }
        return true;
    }

    // Whether the chain from `start` holds `size` bytes in sectors each further on in the file than the one
    // before, and ends there: then it is what chain() would read, and `pieces` says where its runs lie.
    bool forward(quint32 start, quint32 size, std::vector<Piece>& pieces) const {
        const qsizetype sectorSize = qsizetype(1) << shift_;
        qsizetype left = size;
        pieces.clear();
        if (left == 0) return false;
        quint32 s = start;
        for (quint32 previous = 0; left > 0; previous = s, s = fat_[s]) {
            if (s >= fat_.size() || (!pieces.empty() && s <= previous)) return false;
            const qsizetype at = sectorOffset(s), take = std::min(left, sectorSize);
            if (at + take > f_.size()) return false;
            if (!pieces.empty() && s == previous + 1)
                pieces.back().size += take;
            else
                pieces.push_back({at, take});
            left -= take;
        }
        return s == kEndOfChain || s >= fat_.size();
    }

    std::optional<QByteArray> chain(const std::vector<quint32>& table, quint32 start, qsizetype expected = 0) {
        return chainIn(f_, table, start, shift_, expected);
    }

    // The sectors of a chain, each once: a chain that comes back to a sector it passed loops, and the
    // file is damaged. A chain that runs past the data ends there (the caller checks the size it needs).
    // Room for the `expected` bytes is made at once, but for no more than the data holds.
    std::optional<QByteArray> chainIn(const QByteArray& data, const std::vector<quint32>& table, quint32 start, int shift,
                                      qsizetype expected = 0) {
        QByteArray out;
        out.reserve(std::min(expected, data.size()));
        const qsizetype size = qsizetype(1) << shift;
        // The container's own sectors are offset by its header; the mini stream's are not.
        const qsizetype base = shift >= 9 ? size : 0;
        std::vector<bool> passed(table.size());
        for (quint32 s = start; s != kEndOfChain && s < table.size(); s = table[s]) {
            if (passed[s]) return std::nullopt;
            passed[s] = true;
            countSector();
            const qsizetype at = base + qsizetype(s) * size;
            if (at + size > data.size()) {
                out.append(data.mid(at));
                break;
            }
            out.append(data.constData() + at, size);
        }
        return out;
    }

    void countSector() {
        if (work_) ++work_->sectorsRead;
    }

    const QByteArray& f_;
    CompoundWork* work_;
    int shift_ = 9;
    std::vector<quint32> fat_;
};

}  // namespace

std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name, CompoundWork* work) {
    return Container(file, work).stream(name);
}

std::optional<QByteArray> compoundStream(QByteArray&& file, const QString& name) {
    std::vector<Piece> pieces;
    std::optional<QByteArray> bytes = Container(file, nullptr).stream(name, &pieces);
    if (!bytes || pieces.empty()) return bytes;
    // Each run moves back to follow the one before: never onto bytes still to be moved, as every run lies
    // further on than where it goes.
    char* data = file.data();
    const qsizetype first = pieces.front().at;
    qsizetype to = first;
    for (const Piece& p : pieces) {
        if (p.at != to) std::memmove(data + to, data + p.at, size_t(p.size));
        to += p.size;
    }
    file.truncate(to);
    file.remove(0, first);  // moves where the bytes begin, without copying them
    return std::move(file);
}

}  // namespace sources::biff
