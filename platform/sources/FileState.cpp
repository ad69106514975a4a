#include "platform/sources/FileState.h"

#include <algorithm>
#include <sys/stat.h>

namespace sources {
namespace {

qint64 nanoseconds(const qint64 (&t)[2]) { return t[0] * 1'000'000'000 + t[1]; }
qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// How long a file's times may stay the same while it is written: the kernel stamps them from a clock that
// moves a tick (a few milliseconds) at a time; volumes that keep whole seconds (two on FAT) show no fraction.
qint64 timeGrain(const FileState& s) {
    return s.modified[1] == 0 && s.statusChanged[1] == 0 ? qint64(2'000'000'000) : qint64(20'000'000);
}

qint64 lastTouched(const FileState& s) { return std::max(nanoseconds(s.modified), nanoseconds(s.statusChanged)); }

}  // namespace

bool FileState::of(int fd, FileState& into) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    into.device = quint64(st.st_dev);
    into.inode = quint64(st.st_ino);
    into.links = quint64(st.st_nlink);
    into.size = qint64(st.st_size);
    into.modified[0] = qint64(st.st_mtim.tv_sec);
    into.modified[1] = qint64(st.st_mtim.tv_nsec);
    into.statusChanged[0] = qint64(st.st_ctim.tv_sec);
    into.statusChanged[1] = qint64(st.st_ctim.tv_nsec);
    return true;
}

FileState::Change FileState::changeTo(const FileState& now) const {
    if (now.device != device || now.inode != inode) return Change::Replaced;
    if (now.size != size) return Change::Size;
    const auto same = [](const qint64 (&a)[2], const qint64 (&b)[2]) { return a[0] == b[0] && a[1] == b[1]; };
    if (!same(now.modified, modified)) return Change::Written;
    // Without a link added or removed, it may be a write whose modification time was set back (cp -p,
    // touch -r): not known to be harmless.
    if (!same(now.statusChanged, statusChanged) && now.links == links) return Change::Status;
    return Change::None;
}

bool FileState::mayHideAWrite(const struct timespec& readStart) const {
    const qint64 start = nanoseconds(readStart), touched = lastTouched(*this), grain = timeGrain(*this);
    // Times far ahead of this machine's clock (a network volume's) say nothing either way.
    return touched + grain > start && touched <= start + grain;
}

struct timespec FileState::grainEnd() const {
    const qint64 end = lastTouched(*this) + timeGrain(*this);
    struct timespec t {};
    t.tv_sec = time_t(end / 1'000'000'000);
    t.tv_nsec = long(end % 1'000'000'000);
    return t;
}

QString changeText(FileState::Change change, qint64 sizeBefore, qint64 sizeFound) {
    switch (change) {
    case FileState::Change::None: break;
    case FileState::Change::Size:
        return sizeBefore >= 0 && sizeFound >= 0
                   ? QStringLiteral("大きさが変わりました (%1 → %2 バイト)").arg(sizeBefore).arg(sizeFound)
                   : QStringLiteral("大きさが変わりました");
    case FileState::Change::Written: return QStringLiteral("内容が書き換えられました");
    case FileState::Change::Status: return QStringLiteral("内容が書き換えられたおそれがあります (ファイルの状態が変わりました)");
    case FileState::Change::Replaced: return QStringLiteral("別のファイルに置き換えられたか、削除されました");
    case FileState::Change::Unreadable: return QStringLiteral("読み込めなくなりました");
    }
    return {};
}

}  // namespace sources
