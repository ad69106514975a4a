#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace db::detail {

// The engine's write-ahead log file, as its file format lays it out: a 32-byte header, then frames of a
// 24-byte header and one page each. A frame counts only when it carries the header's salts and its
// checksum, which runs on from the header's through every frame before it, holds.
constexpr qint64 kWalHeaderSize = 32;
constexpr qint64 kWalFrameHeaderSize = 24;

struct WalHeader {
    quint32 pageSize = 0;
    quint32 salt1 = 0;  // the engine adds one each time it starts the log over after a complete fold
    quint32 salt2 = 0;
    bool bigEndianSums = false;
    quint32 sum1 = 0;  // the header's checksum, where the first frame's begins
    quint32 sum2 = 0;
};

// Nothing for a header that is not the engine's or whose checksum fails.
std::optional<WalHeader> parseWalHeader(const QByteArray& bytes);

struct WalFrame {
    quint32 page = 0;
    quint32 pagesAfterCommit = 0;  // not 0 on the last frame of a commit: the database's size in pages then
};

// The frame whose header and page are `bytes` (24 + pageSize of them), when it follows a frame (or the
// header) whose checksum was `sum1`, `sum2`; those advance to this frame's.
std::optional<WalFrame> parseWalFrame(const WalHeader& header, const QByteArray& bytes, quint32& sum1, quint32& sum2);

// The page size a database file's 100-byte header gives.
quint32 databasePageSize(const QByteArray& fileHeader);

}  // namespace db::detail
