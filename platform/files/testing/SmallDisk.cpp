/*
 * Mounts a tmpfs of the given size on a QTemporaryDir with mount(2) and detaches it in the
 * destructor. fill appends to one hidden file until statvfs reports at most the asked-for room,
 * and empty deletes that file.
 */
#include "platform/files/testing/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace files::testing {
namespace {

const QString kFiller = u".filler"_s;

}  // namespace

SmallDisk::SmallDisk(qint64 bytes) {
    if (!folder_.isValid()) {
        missing_ = u"no temporary folder for a small disk"_s;
        return;
    }
    // For example, 1048576 bytes gives "size=1048576,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        missing_ = u"a small disk (tmpfs) cannot be mounted here: %1 (it needs root)"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH lets the unmount go through even while files inside are still open.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder_.path()).constData(), &fs) != 0) return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

bool SmallDisk::fill(qint64 leaving) {
    if (!mounted_) return false;
    const int fd = ::open(QFile::encodeName(QDir(folder_.path()).filePath(kFiller)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    while (freeBytes() > leaving) {
        // Writes no more than the excess: with 5000 bytes free and leaving 1000, a single
        // 4000-byte write.
        const qint64 want = std::min<qint64>(block.size(), freeBytes() - leaving);
        // A failed or empty write, such as one hitting ENOSPC, ends the loop; the final check
        // decides the result.
        if (::write(fd, block.constData(), static_cast<size_t>(want)) <= 0) break;
    }
    ::close(fd);
    return freeBytes() <= leaving;
}

void SmallDisk::empty() { QFile::remove(QDir(folder_.path()).filePath(kFiller)); }

}  // namespace files::testing
