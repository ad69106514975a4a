#include "lm_dataxfer/StagedFile.h"

#include "platform/files/ProcessFolders.h"
#include "platform/files/Writes.h"
#include "platform/forms/ProgramFolder.h"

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

// The record, in a run's private folder, of the copy it keeps beside a target on another file system.
const QString kBesideRecord = QStringLiteral("beside");

// A killed run's copy beside its target: removed when it is still there and still a hidden regular file.
void removeCopyLeftBeside(const QString& runFolder) {
    QFile record(runFolder + u'/' + kBesideRecord);
    if (!record.open(QIODevice::ReadOnly)) return;
    const QString beside = QFile::decodeName(record.readAll());
    struct stat st {};
    if (QFileInfo(beside).fileName().startsWith(u'.') && ::lstat(encoded(beside).constData(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(encoded(beside).constData());
}

}  // namespace

StagedFile::StagedFile(QString path) : path_(std::move(path)) {}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

QString StagedFile::stagingBase() { return forms::programFolder() + QStringLiteral("/work/export"); }

bool StagedFile::fail() {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool StagedFile::create() {
    // A target folder that cannot take the file is said before anything is written.
    const QByteArray folder = encoded(QFileInfo(path_).absolutePath());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) return fail();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return fail();
    }
    if (::access(folder.constData(), W_OK | X_OK) != 0) return fail();
    try {
        folder_ = files::makeProcessFolder(stagingBase(), removeCopyLeftBeside);
    } catch (const std::exception& e) {
        error_ = QString::fromLocal8Bit(e.what());
        return false;
    }
    if (!folder_->isValid()) {
        error_ = folder_->errorString();
        return false;
    }
    // Under the target's name, so that a writer choosing a format by its suffix chooses the same.
    const QString candidate = folder_->filePath(QFileInfo(path_).fileName());
    // 0666 less the umask: the mode the user's new files get.
    fd_ = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return fail();
    staging_ = candidate;
    return true;
}

bool StagedFile::write(QByteArrayView bytes) { return files::writeAll(fd_, bytes) || fail(); }

bool StagedFile::commit() {
    bool ok = fd_ >= 0 || (errno = EBADF, fail());
    if (fd_ >= 0 && ::close(fd_) != 0) ok = fail();
    fd_ = -1;
    // Synced as it now stands: another writer may have stored its own file at the staging path.
    if (ok) ok = files::syncFile(staging_) || fail();
    if (ok) ok = putInPlace();
    if (!ok) {
        discard();
        return false;
    }
    committed_ = true;
    folder_.reset();
    return true;
}

bool StagedFile::putInPlace() {
    if (::rename(encoded(staging_).constData(), encoded(path_).constData()) == 0) return true;
    if (errno != EXDEV) return fail();
    // Another file system: a complete copy beside the target, then the rename there replaces it whole.
    QString beside;
    const QString record = folder_->filePath(kBesideRecord);
    const bool ok = copyBeside(beside) &&
                    (::rename(encoded(beside).constData(), encoded(path_).constData()) == 0 || fail());
    if (!ok && !beside.isEmpty()) ::unlink(encoded(beside).constData());
    QFile::remove(record);
    return ok;
}

bool StagedFile::copyBeside(QString& beside) {
    const QFileInfo target(path_);
    const QString stem = target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral("-"));
    const QString suffix = target.suffix().isEmpty() ? QString() : QStringLiteral(".") + target.suffix();
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        const QString candidate = stem + QString::number(QRandomGenerator::system()->generate64(), 36) + suffix;
        // Recorded before it exists: a run killed from here on leaves nothing the next one does not find.
        QFile record(folder_->filePath(kBesideRecord));
        if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) || !record.write(encoded(candidate)) || !record.flush()) {
            error_ = record.errorString();
            return false;
        }
        record.close();
        out = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (out >= 0) beside = candidate;
        else if (errno != EEXIST) return fail();
    }
    if (out < 0) return fail();
    const int in = ::open(encoded(staging_).constData(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0 || fail();
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = fail();
            break;
        }
        ok = files::writeAll(out, QByteArrayView(buffer, n)) || fail();
    }
    if (in >= 0) ::close(in);
    if (ok) ok = ::fsync(out) == 0 || fail();
    if (::close(out) != 0 && ok) ok = fail();
    return ok;
}

void StagedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!staging_.isEmpty()) ::unlink(encoded(staging_).constData());
    staging_.clear();
    folder_.reset();
}

}  // namespace xfer
