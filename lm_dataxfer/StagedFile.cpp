#include "lm_dataxfer/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace xfer {
namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

}  // namespace

StagedFile::StagedFile(QString path) : path_(std::move(path)) {}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::fail() {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool StagedFile::create() {
    const QFileInfo target(path_);
    // Hidden beside the target, with its suffix, so that a writer choosing a format by it chooses the same.
    const QString stem = target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral("-"));
    const QString suffix = target.suffix().isEmpty() ? QString() : QStringLiteral(".") + target.suffix();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stem + QString::number(QRandomGenerator::system()->generate64(), 36) + suffix;
        // 0666 less the umask: the mode the user's new files get.
        fd_ = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            staging_ = candidate;
            return true;
        }
        if (errno != EEXIST) return fail();
    }
    return fail();
}

bool StagedFile::write(QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        data += n;
        left -= n;
    }
    return true;
}

bool StagedFile::commit() {
    bool ok = ::fsync(fd_) == 0 || fail();  // never made: EBADF
    if (fd_ >= 0 && ::close(fd_) != 0 && ok) ok = fail();
    fd_ = -1;
    if (ok) ok = ::rename(encoded(staging_).constData(), encoded(path_).constData()) == 0 || fail();
    if (!ok) {
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

void StagedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!staging_.isEmpty()) ::unlink(encoded(staging_).constData());
    staging_.clear();
}

}  // namespace xfer
