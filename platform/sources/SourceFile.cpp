#include "platform/sources/SourceFile.h"

#include "platform/files/RegularFile.h"
#include "platform/sources/FileState.h"
#include "platform/sources/SourceSight.h"
#include "platform/sources/SourceTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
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

// Reads size bytes of the open file from its start into `into`, and one byte more to see whether it ends
// there; the bytes read, more than size when it does not. Throws Unreadable naming the file.
qint64 readFrom(int fd, const QString& path, char* into, qint64 size, qint64 at) {
    qint64 got = 0;
    while (got <= size) {
        char beyond = 0;
        const bool past = got == size;
        const ssize_t n = past ? ::pread(fd, &beyond, 1, off_t(at + got))
                               : ::pread(fd, into + got, size_t(size - got), off_t(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(Reason::Unreadable, path, QStringLiteral("読み込めません"), systemWords(errno));
        if (n == 0) break;
        got += n;
        if (past) break;
    }
    return got;
}

// Whether the open file holds exactly `bytes`, read again a piece at a time.
bool holds(int fd, const QString& path, const QByteArray& bytes) {
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray piece(qsizetype(kPiece), Qt::Uninitialized);
    for (qint64 at = 0; at <= bytes.size(); at += kPiece) {
        const qint64 want = std::min(kPiece, bytes.size() - at);
        const qint64 got = readFrom(fd, path, piece.data(), want, at);
        if (got != want && !(got == want + 1 && at + want < bytes.size())) return false;
        if (std::memcmp(piece.constData(), bytes.constData() + at, size_t(want)) != 0) return false;
        if (at + want == bytes.size()) return got == want;
    }
    return true;
}

[[noreturn]] void changed(const QString& path, FileState::Change change, qint64 before, qint64 found) {
    throw SourceError(Reason::Changed, path + u": " + changeText(change, before, found));
}

}  // namespace

WholeSourceFile::WholeSourceFile(const QString& path, const std::function<void()>& betweenReads)
    : path_(path), fd_(openRegularFile(path)) {
    try {
        read(betweenReads);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

WholeSourceFile::~WholeSourceFile() { ::close(fd_); }

void WholeSourceFile::refuseIfChanged() const {
    FileState now;
    if (!FileState::of(fd_, now)) changed(path_, FileState::Change::Unreadable, -1, -1);
    if (const FileState::Change c = before_.changeTo(now); c != FileState::Change::None) changed(path_, c, before_.size, now.size);
}

// Read only while the file is as it was when the read began, looked at before and after, as a text file is
// read: a workbook saved in place meanwhile would be read as parts of two saves.
void WholeSourceFile::read(const std::function<void()>& betweenReads) {
    struct timespec start {};
    if (!FileState::of(fd_, before_)) fail(Reason::Unreadable, path_, QStringLiteral("読み込めません"), systemWords(errno));
    ::clock_gettime(CLOCK_REALTIME, &start);
    bytes_ = QByteArray(qsizetype(before_.size), Qt::Uninitialized);
    // A read that failed on a file written meanwhile says the file changed.
    const auto unlessChanged = [this](const auto& reading) {
        try {
            return reading();
        } catch (const SourceError&) {
            refuseIfChanged();
            throw;
        }
    };
    const qint64 got = unlessChanged([&] { return readFrom(fd_, path_, bytes_.data(), before_.size, 0); });
    refuseIfChanged();
    if (got != before_.size) changed(path_, FileState::Change::Size, before_.size, got > before_.size ? -1 : got);
    if (betweenReads) betweenReads();
    // Saved within a tick of the file's clock before or while it was read, a write may have left its times as
    // they were: the second read waits until that tick is over.
    if (before_.mayHideAWrite(start)) {
        const struct timespec end = before_.grainEnd();
        while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &end, nullptr) == EINTR) {
        }
    }
    // A writer that keeps the file mapped moves no time: only the bytes, read again, tell (about a copy's time:
    // the file is in the page cache by now, unless it is larger than the memory).
    const bool same = unlessChanged([&] { return holds(fd_, path_, bytes_); });
    refuseIfChanged();
    if (!same) changed(path_, FileState::Change::Written, -1, -1);
    sum_ = bytesSum(bytes_.constData(), bytes_.size());
}

int openSourceFile(const QString& path) { return openRegularFile(path); }

void checkSourceFile(const QString& path) { ::close(openRegularFile(path)); }

}  // namespace sources
