/*
 * Checks the engine's write-ahead log piece by piece. A header passes only with one of the two
 * magics, the expected version, a power-of-two page size from 512 to 65536, and a checksum over
 * its first 24 bytes that matches. Each frame then passes only if it carries the header's salts
 * and its checksum, chained on from the one before it, holds. The caller keeps the running sums,
 * starting from the header's, and feeds the frames in file order.
 */
#include "platform/db/WalFormat.h"

#include <QtEndian>

namespace db::detail {
namespace {

constexpr quint32 kMagicLittle = 0x377f0682;
constexpr quint32 kMagicBig = 0x377f0683;
constexpr quint32 kVersion = 3007000;

quint32 bigAt(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }

// Adds the data in pairs of 32-bit words, in the byte order the magic chose, and ignores a tail
// shorter than 8 bytes. From s1 = s2 = 0 with words 1 and 2: s1 = 1, s2 = 3.
void addSums(bool bigEndian, const char* data, qsizetype size, quint32& s1, quint32& s2) {
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        const quint32 a = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s1 += a + s2;
        s2 += b + s1;
    }
}

}  // namespace

std::optional<WalHeader> parseWalHeader(const QByteArray& bytes) {
    if (bytes.size() < kWalHeaderSize) return std::nullopt;
    const quint32 magic = bigAt(bytes, 0);
    // The magic itself is always read big-endian; only which of the two it is decides how the sums
    // read their words.
    if ((magic != kMagicLittle && magic != kMagicBig) || bigAt(bytes, 4) != kVersion) return std::nullopt;
    WalHeader h;
    h.pageSize = bigAt(bytes, 8);
    // h & (h - 1) is zero only for a power of two: 4096 passes, 3000 fails.
    if (h.pageSize < 512 || h.pageSize > 65536 || (h.pageSize & (h.pageSize - 1)) != 0) return std::nullopt;
    h.bigEndianSums = magic == kMagicBig;
    h.salt1 = bigAt(bytes, 16);
    h.salt2 = bigAt(bytes, 20);
    addSums(h.bigEndianSums, bytes.constData(), 24, h.sum1, h.sum2);
    if (h.sum1 != bigAt(bytes, 24) || h.sum2 != bigAt(bytes, 28)) return std::nullopt;
    return h;
}

std::optional<WalFrame> parseWalFrame(const WalHeader& header, const QByteArray& bytes, quint32& sum1, quint32& sum2) {
    if (bytes.size() != kWalFrameHeaderSize + header.pageSize) return std::nullopt;
    if (bigAt(bytes, 8) != header.salt1 || bigAt(bytes, 12) != header.salt2) return std::nullopt;
    quint32 s1 = sum1;
    quint32 s2 = sum2;
    // The sum covers the frame header's first 8 bytes (page number and commit size), then the
    // page; it skips the salts and the stored sums.
    addSums(header.bigEndianSums, bytes.constData(), 8, s1, s2);
    addSums(header.bigEndianSums, bytes.constData() + kWalFrameHeaderSize, header.pageSize, s1, s2);
    if (s1 != bigAt(bytes, 16) || s2 != bigAt(bytes, 20)) return std::nullopt;
    sum1 = s1;
    sum2 = s2;
    WalFrame f;
    f.page = bigAt(bytes, 0);
    f.pagesAfterCommit = bigAt(bytes, 4);
    if (f.page == 0) return std::nullopt;
    return f;
}

quint32 databasePageSize(const QByteArray& fileHeader) {
    if (fileHeader.size() < 18) return 0;
    const quint32 stored = qFromBigEndian<quint16>(fileHeader.constData() + 16);
    // A stored 1 means 65536, which the two-byte field cannot hold. A header shorter than 18 bytes
    // gives 0.
    return stored == 1 ? 65536 : stored;
}

}  // namespace db::detail
