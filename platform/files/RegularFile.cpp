#include "platform/files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

int refuse(OpenFault why, int error, OpenFault* fault, int* errorOut) {
    if (fault) *fault = why;
    if (errorOut) *errorOut = error;
    return -1;
}

}  // namespace

int openRegularFile(const QString& path, Links links, OpenFault* fault, int* error) {
    if (fault) *fault = OpenFault::None;
    if (error) *error = 0;
    // O_NONBLOCK: a FIFO in the file's place must not hold the open before it is found to be no regular file.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return refuse(OpenFault::Missing, e, fault, error);
        if (e == EACCES || e == EPERM) return refuse(OpenFault::NoPermission, e, fault, error);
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
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::optional<QByteArray> readRegularFile(const QString& path, qsizetype max, Links links, OpenFault* fault) {
    int error = 0;
    const int fd = openRegularFile(path, links, fault, &error);
    if (fd < 0) return std::nullopt;
    QByteArray out(max, '\0');
    qsizetype got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(max - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            if (fault) *fault = OpenFault::Other;
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    out.truncate(got);
    return out;
}

}  // namespace files
