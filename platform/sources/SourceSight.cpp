/*
 * Compares two readings of one path for signs of a save in progress; the first sign found in order
 * is the one reported.
 */
#include "platform/sources/SourceSight.h"

#include <QHashFunctions>

namespace sources {

QString sightChange(const SourceSight& earlier, const SourceSight& now) {
    if (now.empty && !earlier.empty) return QStringLiteral("前に読み込んだときから空になりました");
    if (now.records == 0 && earlier.records > 0)
        return QStringLiteral("前に読み込んだときにあったレコードがなくなりました (1 行目だけが残っています)");
    // Differing sums count only while the file's state shows no change.
    if (earlier.state.changeTo(now.state) == FileState::Change::None && now.sum != earlier.sum)
        return QStringLiteral("前に読み込んだときから、ファイルの時刻が変わらないまま内容が書き換えられました");
    return {};
}

quint64 bytesSum(const char* bytes, qint64 n) {
    return quint64(qHashBits(bytes, size_t(n), size_t(0x9e3779b97f4a7c15u)));
}

}  // namespace sources
