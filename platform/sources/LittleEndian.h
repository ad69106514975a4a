#pragma once

#include <QByteArray>

namespace sources::biff {

// Little-endian numbers of a workbook file; 0 past its end.
inline quint64 little(const QByteArray& b, qsizetype at, int bytes) {
    if (at < 0 || at + bytes > b.size()) return 0;
    quint64 v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | quint8(b.at(at + k));
    return v;
}
inline quint16 u16(const QByteArray& b, qsizetype at) { return quint16(little(b, at, 2)); }
inline quint32 u32(const QByteArray& b, qsizetype at) { return quint32(little(b, at, 4)); }

}  // namespace sources::biff
