/*
 * Thin wrappers over POSIX calls: writeAll loops write until every byte is taken, and syncFile
 * opens a path only to fsync it.
 */
#include "platform/files/Writes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace files {

bool writeAll(int fd, QByteArrayView bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, static_cast<size_t>(bytes.size() - written));
        // EINTR with a negative result means nothing was taken, so the same slice is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        written += n;
    }
    return true;
}

bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // Saved before close, which may change errno, so the caller sees fsync's error.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

}  // namespace files
