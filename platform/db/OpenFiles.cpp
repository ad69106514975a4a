/*
 * Tells whether and how often this process holds a file open by walking /proc/self/fd and
 * comparing each descriptor's device and inode with the file's. Also names a file by its real path
 * or by its device and inode.
 */
#include "platform/db/OpenFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace db {

namespace {

// The process's descriptors on the file, up to `enough`, looked at with fstat: nothing is opened or closed
// on the file itself.
int countDescriptors(const QString& path, int enough) {
    struct stat wanted {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &wanted) != 0) return 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return 0;
    int found = 0;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not plain numbers, such as . and .., and the descriptor of the
        // listing itself.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        struct stat held {};
        // With enough at -1 the count never equals it, so every matching descriptor is counted;
        // with 1 the walk stops at the first match.
        if (::fstat(static_cast<int>(fd), &held) == 0 && held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino &&
            ++found == enough)
            break;
    }
    ::closedir(fds);
    return found;
}

}  // namespace

bool isOpenHere(const QString& path) { return countDescriptors(path, 1) > 0; }

int descriptorsOn(const QString& path) { return countDescriptors(path, -1); }

QString detail::realPathOf(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

QString detail::fileKey(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return realPathOf(path);
    return QString::number(quint64(st.st_dev)) + u':' + QString::number(quint64(st.st_ino));
}

}  // namespace db
