#include "platform/sources/SourceFile.h"

#include "platform/sources/SourceTable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sources {
namespace {

using Reason = SourceError::Reason;

[[noreturn]] void fail(Reason reason, const QString& path, const QString& what, const QString& detail = {}) {
    throw SourceError(reason, path + u": " + what + (detail.isEmpty() ? QString() : u" (" + detail + u')'), detail);
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// An open descriptor on the regular file at path. O_NONBLOCK: a FIFO put in the file's place must not
// hang the caller before it is found to be no regular file.
int openRegularFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) fail(Reason::Missing, path, QStringLiteral("ファイルがありません"));
        if (error == EACCES || error == EPERM) fail(Reason::NoPermission, path, QStringLiteral("読み取りの権限がありません"));
        fail(Reason::Unreadable, path, QStringLiteral("読み込めません"), systemWords(error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(Reason::Missing, path, QStringLiteral("通常のファイルではありません"));
    }
    return fd;
}

}  // namespace

QByteArray readSourceFile(const QString& path) {
    const int fd = openRegularFile(path);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(Reason::Unreadable, path, QStringLiteral("読み込めません"), file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail(Reason::Unreadable, path, QStringLiteral("読み込めません"), file.errorString());
    return bytes;
}

int openSourceFile(const QString& path) { return openRegularFile(path); }

void checkSourceFile(const QString& path) { ::close(openRegularFile(path)); }

}  // namespace sources
