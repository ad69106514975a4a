/*
 * Opens a file for its owner alone using POSIX calls. The open never follows a final link and
 * never blocks; fstat on that same descriptor then requires a regular file owned by the effective
 * user. Writing uses force mode 0600, while Read refuses any group or other bits. Every failure
 * goes through refuse, which closes the descriptor and records a Fault with a message. After the
 * checks, O_NONBLOCK is cleared again, and write, read, sync and truncate act only while a
 * descriptor is open.
 */
#include "platform/files/PrivateFile.h"

#include "platform/files/Writes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace files {
namespace {

// Mode 0600: passed to open for a newly created file and to fchmod for an existing one.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

int openFlags(PrivateFile::Use use) {
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader, for ever if none comes.
    constexpr int always = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    switch (use) {
    case PrivateFile::Use::Read: return O_RDONLY | always;
    case PrivateFile::Use::Append: return O_WRONLY | O_APPEND | O_CREAT | always;
    // Truncate uses no O_TRUNC, which would empty another user's file or a non-regular one before
    // the checks; ftruncate runs only after them.
    case PrivateFile::Use::Truncate: return O_WRONLY | O_CREAT | always;  // emptied once it is known to be ours
    case PrivateFile::Use::CreateNew: return O_WRONLY | O_CREAT | O_EXCL | always;
    }
    return O_RDONLY | always;
}

QString systemText(int error) { return qt_error_string(error); }

}  // namespace

bool PrivateFile::open(const QString& path, Use use) {
    // Reopening drops the previous descriptor and the previous fault.
    close();
    fault_ = Fault::None;
    problem_.clear();
    // kOwnerOnly takes effect only when O_CREAT makes the file; an existing file keeps its mode
    // here.
    fd_ = ::open(QFile::encodeName(path).constData(), openFlags(use), kOwnerOnly);
    if (fd_ < 0) {
        const int error = errno;
        if (error == ENOENT) return refuse(Fault::Missing, u"存在しません"_s);
        if (error == EEXIST) return refuse(Fault::Exists, u"既に存在します"_s);
        // O_NOFOLLOW makes the open fail with ELOOP when the last path component is a symbolic
        // link.
        if (error == ELOOP) return refuse(Fault::Link, u"シンボリックリンクです"_s);
        // A FIFO nobody reads, a socket or a device without its driver.
        if (error == ENXIO) return refuse(Fault::NotRegular, u"通常のファイルではありません"_s);
        return refuse(Fault::Other, u"開けません: "_s + systemText(error));
    }
    struct stat st {};
    // fstat on the descriptor examines the very file opened, not whatever the path names by now.
    if (::fstat(fd_, &st) != 0) return refuse(Fault::Other, u"状態を調べられません: "_s + systemText(errno));
    if (!S_ISREG(st.st_mode)) return refuse(Fault::NotRegular, u"通常のファイルではありません"_s);
    if (st.st_uid != ::geteuid()) return refuse(Fault::NotOwned, u"ほかのユーザーのファイルです"_s);
    // 07777 keeps the permission bits together with setuid, setgid and sticky.
    const mode_t permissions = st.st_mode & 07777;
    if (use == Use::Read) {
        // Never loosened nor tightened here: a key others could read is not this user's secret any more.
        if ((permissions & 077) != 0) {
            const QString mode = QString::number(permissions, 8).rightJustified(4, u'0');
            return refuse(Fault::OpenToOthers, u"ほかのユーザーが読み書きできます (モード "_s + mode + u')');
        }
    } else if (permissions != kOwnerOnly && ::fchmod(fd_, kOwnerOnly) != 0) {
        return refuse(Fault::Other, u"本人専用にできません: "_s + systemText(errno));
    }
    if (use == Use::Truncate && ::ftruncate(fd_, 0) != 0)
        return refuse(Fault::Other, u"空にできません: "_s + systemText(errno));
    const int flags = ::fcntl(fd_, F_GETFL);
    // Clears O_NONBLOCK so later reads and writes wait as usual.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(Fault::Other, u"使う準備ができません: "_s + systemText(errno));
    return true;
}

bool PrivateFile::refuse(Fault fault, const QString& problem) {
    close();
    fault_ = fault;
    problem_ = problem;
    return false;
}

bool PrivateFile::write(QByteArrayView bytes) {
    return fd_ >= 0 && writeAll(fd_, bytes);
}

QByteArray PrivateFile::read(qsizetype max) {
    // The buffer starts at max bytes and is cut to what was read. EINTR is retried, and an error
    // or end of file ends the loop with the bytes read so far.
    QByteArray out(max, '\0');
    qsizetype got = 0;
    while (fd_ >= 0 && got < max) {
        const ssize_t n = ::read(fd_, out.data() + got, static_cast<size_t>(max - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    out.truncate(got);
    return out;
}

bool PrivateFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

// Does not move the file offset; with Append, O_APPEND writes still go to the new end.
bool PrivateFile::truncate(qint64 size) { return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

void PrivateFile::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace files
