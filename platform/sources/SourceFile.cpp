#include "platform/sources/SourceFile.h"

#include "platform/files/RegularFile.h"
#include "platform/sources/SourceTable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace sources {
namespace {

using Reason = SourceError::Reason;

[[noreturn]] void fail(Reason reason, const QString& path, const QString& what, const QString& detail = {}) {
    throw SourceError(reason, path + u": " + what + (detail.isEmpty() ? QString() : u" (" + detail + u')'), detail);
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// An open descriptor on the regular file at path (a link the user chose is followed; a FIFO does not hold
// the open).
int openRegularFile(const QString& path) {
    files::OpenFault fault = files::OpenFault::None;
    int error = 0;
    const int fd = files::openRegularFile(path, files::Links::Follow, &fault, &error);
    switch (fault) {
    case files::OpenFault::None: return fd;
    case files::OpenFault::Missing: fail(Reason::Missing, path, QStringLiteral("ファイルがありません"));
    case files::OpenFault::NoPermission: fail(Reason::NoPermission, path, QStringLiteral("読み取りの権限がありません"));
    case files::OpenFault::NotRegular: fail(Reason::Missing, path, QStringLiteral("通常のファイルではありません"));
    case files::OpenFault::Link:
    case files::OpenFault::TooLarge:
    case files::OpenFault::Other: break;
    }
    fail(Reason::Unreadable, path, QStringLiteral("読み込めません"), systemWords(error));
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
