/*
 * Replaces a file by first writing a draft beside it, named path, a dot and six random letters or
 * digits. WholeFile::write creates, fills and syncs the draft; commit renames it over the target
 * and syncs the folder. discard unlinks the draft on failure and in the destructor, so the folder
 * ends with the new file or the old one unchanged. unfinishedWrites finds drafts by the same
 * naming rule, and whyNotWritten and replaceWhole are built on WholeFile.
 */
#include "platform/files/WholeFile.h"

#include "platform/files/Writes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace files {
namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// A new file is named for the one it replaces: its name, a dot and kDraftLength of these.
constexpr QStringView kDraftLetters = u"abcdefghijklmnopqrstuvwxyz0123456789";
// 36 letters and digits in six places give 36^6 possible draft names.
constexpr int kDraftLength = 6;

// A rename is on disk once its folder is.
void syncFolder(const QString& folder) {
    // The open fails when folder is not a directory; that failure, like fsync's, is ignored.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString writeProblem(int error, const QString& folder, qint64 needed) {
    struct statvfs fs {};
    // Full when errno says so, when no blocks are available, or when the space is under needed;
    // 1000 blocks of 4096 bytes is 4,096,000, under 5,000,000 needed.
    const bool full = error == ENOSPC || error == EDQUOT ||
                      (::statvfs(encoded(folder).constData(), &fs) == 0 &&
                       (fs.f_bavail == 0 || qint64(fs.f_bavail) * qint64(fs.f_frsize) < needed));
    if (full) return u"ディスクの空きが足りません"_s;
    if (error == 0) return u"書き込めません"_s;
    return u"書き込めません: "_s + qt_error_string(error);
}

WholeFile::WholeFile(const QString& path, Replaced permissions) : target_(path), permissions_(permissions) {
    // A link to a document stays a link: its file is the one replaced. A record's name is never followed.
    if (permissions == Replaced::AsBefore && QFileInfo(path).isSymLink()) {
        const QString file = QFileInfo(path).canonicalFilePath();
        if (!file.isEmpty()) target_ = file;
    }
    // The draft goes in the target's own folder, so the rename stays within that folder.
    folder_ = QFileInfo(target_).absolutePath();
}

WholeFile::~WholeFile() { discard(); }

bool WholeFile::fail(int error) {
    problem_ = writeProblem(error, folder_);
    discard();
    return false;
}

void WholeFile::discard() {
    // written_ is cleared after commit, so the destructor never removes the file put in place.
    if (!written_.isEmpty()) ::unlink(encoded(written_).constData());
    written_.clear();
}

bool WholeFile::write(QByteArrayView bytes) {
    // A second write removes the first draft.
    discard();
    problem_.clear();
    // A new document gets what the umask leaves of 0666, as any program's new file; a replaced one the old
    // file's mode, given only once it is written: until then nobody else reads half of it.
    mode_t made = S_IRUSR | S_IWUSR;
    mode_t mode = made;
    // stat follows links, but target_ is already resolved. With no old file the draft is created
    // 0666, the umask reduces it, and fchmod is skipped.
    if (permissions_ == Replaced::AsBefore) {
        struct stat old {};
        if (::stat(encoded(target_).constData(), &old) == 0) mode = old.st_mode & 07777;
        else made = mode = 0666;
    }
    int fd = -1;
    // Up to 100 attempts on name clashes; any other open error fails at once, and 100 clashes fail
    // with EEXIST.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString name = target_ + u'.';
        for (int i = 0; i < kDraftLength; ++i)
            name += kDraftLetters[QRandomGenerator::system()->bounded(static_cast<int>(kDraftLetters.size()))];
        // O_EXCL and O_NOFOLLOW never open an existing file or link of that name.
        fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made);
        if (fd >= 0) written_ = name;
        else if (errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    struct stat st {};
    // The order is write all, fsync, fstat for the stamp, then the final mode; the first failing
    // step stops the chain.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0 &&
                    (made == 0666 || ::fchmod(fd, mode) == 0);
    // errno is saved before close can overwrite it.
    const int error = errno;
    // A failing close counts only when every step before it succeeded.
    if (::close(fd) != 0 && ok) return fail(errno);
    if (!ok) return fail(error);
    // For example, tv_sec 2 and tv_nsec 5 give 2000000005.
    stamp_ = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool WholeFile::commit() {
    // commit without a written draft keeps write's problem, or gives the generic message.
    if (written_.isEmpty()) {
        if (problem_.isEmpty()) problem_ = writeProblem(0, folder_);
        return false;
    }
    // rename replaces the target in one step; on failure, fail() removes the draft.
    if (::rename(encoded(written_).constData(), encoded(target_).constData()) != 0) return fail(errno);
    written_.clear();
    syncFolder(folder_);
    return true;
}

QStringList unfinishedWrites(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + u'.';
    QStringList left;
    for (QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
        const QFileInfo file = it.nextFileInfo();
        const QString name = file.fileName();
        // The name must be exactly the prefix plus six characters, and links are skipped.
        if (name.size() != prefix.size() + kDraftLength || !name.startsWith(prefix) || file.isSymLink()) continue;
        const QStringView draft = QStringView(name).mid(prefix.size());
        if (std::all_of(draft.begin(), draft.end(), [](QChar c) { return kDraftLetters.contains(c); }))
            left << file.absoluteFilePath();
    }
    return left;
}

QString whyNotWritten(const QString& path, qint64 bytes) {
    WholeFile trial(path, Replaced::Private);
    // At least one byte, so an empty size still creates a file; the draft is never committed, and
    // the destructor removes it.
    if (!trial.write(QByteArray(std::max<qint64>(bytes, 1), '\n'))) return trial.problem();
    // bytes is passed as needed, so a folder with less room than that still reads as full.
    return writeProblem(0, QFileInfo(path).absolutePath(), bytes);
}

bool replaceWhole(const QString& path, QByteArrayView bytes, Replaced permissions, QString* problem, qint64* stamp) {
    WholeFile file(path, permissions);
    // commit runs only after write succeeded.
    const bool replaced = file.write(bytes) && file.commit();
    if (!replaced && problem) *problem = file.problem();
    if (replaced && stamp) *stamp = file.stamp();
    return replaced;
}

}  // namespace files
