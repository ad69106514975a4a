#include "lm_dataxfer/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
            struct stat st {};
            if (::fstat(fd_, &st) == 0) mode_ = st.st_mode & 07777;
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

void StagedFile::closeHandle() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool StagedFile::commit() {
    bool ok = true;
    if (fd_ >= 0) {
        ok = ::fsync(fd_) == 0 || fail();
        if (::close(fd_) != 0 && ok) ok = fail();
        fd_ = -1;
    } else {
        // Written by another process: its mode is set back and its bytes go to the disk here.
        const int fd = ::open(encoded(staging_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        ok = fd >= 0 || fail();
        if (ok) {
            ok = (::fchmod(fd, mode_) == 0 && ::fsync(fd) == 0) || fail();
            ::close(fd);
        }
    }
    if (ok) ok = ::rename(encoded(staging_).constData(), encoded(path_).constData()) == 0 || fail();
    if (!ok) {
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

void StagedFile::discard() {
    closeHandle();
    if (!staging_.isEmpty()) ::unlink(encoded(staging_).constData());
    staging_.clear();
}

}  // namespace xfer
