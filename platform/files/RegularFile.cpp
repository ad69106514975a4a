/*
 * Opens and reads files without waiting on whatever stands at the path. openRegularFile opens
 * read-only and non-blocking, then uses fstat to require a regular file. The QFile overload and
 * both readers build on it: readRegularFile keeps a prefix, while readWholeRegularFile checks the
 * size before reading. A failure is written through the optional fault and error pointers, and
 * faultText turns a fault into a message.
 */
#include "platform/files/RegularFile.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

// Returns -1, so an opener can return the result directly as its descriptor.
int refuse(OpenFault why, int error, OpenFault* fault, int* errorOut) {
    if (fault) *fault = why;
    if (errorOut) *errorOut = error;
    return -1;
}

// Reads from fd until its end, or until more than limit bytes are in out (a file that grew shows so);
// the error number of a failing read, else 0.
int readUpTo(int fd, qsizetype limit, qsizetype expected, QByteArray& out) {
    // One byte beyond the expected size lets a file longer than limit show itself; with expected
    // 100 and limit 1000, the buffer starts at 101 bytes.
    out.resize(std::min(expected, limit) + 1);
    qsizetype got = 0;
    // Stops once got reaches limit+1, the first byte that proves the file is too large.
    while (got <= limit) {
        // Grows by doubling plus 4096 but never past limit+1; got 101 with limit 1000 gives
        // min(1001, 4298) = 1001.
        if (got == out.size()) out.resize(std::min(limit + 1, got * 2 + 4096));
        const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(out.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += n;
    }
    out.truncate(got);
    return 0;
}

}  // namespace

int openRegularFile(const QString& path, Links links, OpenFault* fault, int* error) {
    if (fault) *fault = OpenFault::None;
    if (error) *error = 0;
    // O_NONBLOCK: a FIFO in the file's place must not hold the open before it is found to be no regular file.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    // With Follow, a link is followed and its target checked like any other file.
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int e = errno;
        // ENOTDIR means a path component is not a folder, which counts as missing.
        if (e == ENOENT || e == ENOTDIR) return refuse(OpenFault::Missing, e, fault, error);
        if (e == EACCES || e == EPERM) return refuse(OpenFault::NoPermission, e, fault, error);
        // With Follow, ELOOP means too many links and falls through to Other.
        if (e == ELOOP && links == Links::Refuse) return refuse(OpenFault::Link, e, fault, error);
        if (e == ENXIO) return refuse(OpenFault::NotRegular, 0, fault, error);
        return refuse(OpenFault::Other, e, fault, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return refuse(OpenFault::Other, e, fault, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(OpenFault::NotRegular, 0, fault, error);
    }
    const int status = ::fcntl(fd, F_GETFL);
    // A failing fcntl is ignored, and the descriptor is still returned.
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool openRegularFile(QFile& file, const QString& path, Links links, OpenFault* fault, int* error) {
    const int fd = openRegularFile(path, links, fault, error);
    if (fd < 0) return false;
    // AutoCloseHandle hands the descriptor to file; if QFile refuses it, the descriptor is closed
    // here and the fault becomes Other with error 0.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    refuse(OpenFault::Other, 0, fault, error);
    return false;
}

std::optional<QByteArray> readRegularFile(const QString& path, qsizetype max, Links links, OpenFault* fault) {
    const int fd = openRegularFile(path, links, fault);
    if (fd < 0) return std::nullopt;
    QByteArray out;
    // Expected is max, so the buffer starts at max+1 bytes; a longer file yields max+1 bytes,
    // which are cut back to max below.
    const int failed = readUpTo(fd, max, max, out);
    ::close(fd);
    if (failed) {
        refuse(OpenFault::Other, failed, fault, nullptr);
        return std::nullopt;
    }
    out.truncate(std::min(out.size(), max));
    return out;
}

std::optional<QByteArray> readWholeRegularFile(const QString& path, qsizetype max, Links links, OpenFault* fault,
                                               int* error) {
    const int fd = openRegularFile(path, links, fault, error);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // The size comes from the same descriptor that was checked.
    int failed = ::fstat(fd, &st) == 0 ? 0 : errno;
    // A file above max is never read at all.
    const bool fits = failed == 0 && st.st_size <= max;
    QByteArray out;
    if (fits) failed = readUpTo(fd, max, qsizetype(st.st_size), out);
    ::close(fd);
    if (failed) {
        refuse(OpenFault::Other, failed, fault, error);
        return std::nullopt;
    }
    // out.size() > max means the file grew while it was read, since readUpTo stops at max+1.
    if (!fits || out.size() > max) {
        refuse(OpenFault::TooLarge, 0, fault, error);
        return std::nullopt;
    }
    return out;
}

QString faultText(OpenFault fault, int error, qsizetype max) {
    switch (fault) {
    case OpenFault::None: break;
    case OpenFault::Missing: return QStringLiteral("ファイルがありません");
    case OpenFault::NoPermission: return QStringLiteral("読み取りの権限がありません");
    case OpenFault::Link: return QStringLiteral("シンボリックリンクです");
    case OpenFault::NotRegular: return QStringLiteral("通常のファイルではありません");
    // Groups digits the English way, for example 18000000 becomes "18,000,000".
    case OpenFault::TooLarge: return QStringLiteral("%1 バイトを超えています").arg(QLocale(QLocale::English).toString(qint64(max)));
    case OpenFault::Other:
        // Error 0, as from a failed QFile open, gives the message without system text.
        if (error == 0) return QStringLiteral("読み込めません");
        return QStringLiteral("読み込めません: ") + QString::fromLocal8Bit(std::strerror(error));
    }
    return {};
}

}  // namespace files
