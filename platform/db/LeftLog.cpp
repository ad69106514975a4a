#include "platform/db/LeftLog.h"

#include "platform/db/Error.h"
#include "platform/db/LogMark.h"
#include "platform/db/OpenFiles.h"
#include "platform/db/Session.h"
#include "platform/db/WalFormat.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace db {
namespace {

// The engine's locks in the -shm file: the slots at 120..127 and, held by every connection while it has the
// database open, the byte at 128.
constexpr off_t kShmLocksFrom = 120;
constexpr off_t kShmLocksLength = 9;

// The engine would remove a -wal beside a file too short to be a database; what is none stays untouched.
bool looksLikeDatabase(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

// Whether another program has the database open: it holds a lock in the -shm. Only called when this process
// has none of the files open, so closing the descriptor drops no lock of ours.
bool heldElsewhere(const QString& shm) {
    const int fd = ::open(QFile::encodeName(shm).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kShmLocksFrom;
    probe.l_len = kShmLocksLength;
    const bool held = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The committed frames of a log: the hash of each page image by page number, and the database's size in
// pages after the last commit.
struct LogFrames {
    detail::WalHeader header;
    QMultiHash<quint32, QByteArray> imageHashes;
    quint32 pagesAfterCommit = 0;
};

std::optional<LogFrames> readLog(const QString& wal) {
    QFile file(wal);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto header = detail::parseWalHeader(file.read(detail::kWalHeaderSize));
    if (!header) return std::nullopt;
    LogFrames log{*header, {}, 0};
    QMultiHash<quint32, QByteArray> uncommitted;
    quint32 sum1 = header->sum1;
    quint32 sum2 = header->sum2;
    for (;;) {
        const QByteArray bytes = file.read(detail::kWalFrameHeaderSize + header->pageSize);
        const auto frame = detail::parseWalFrame(*header, bytes, sum1, sum2);
        if (!frame) break;
        uncommitted.insert(frame->page, detail::pageHash(bytes.mid(detail::kWalFrameHeaderSize)));
        if (frame->pagesAfterCommit != 0) {
            log.imageHashes.unite(uncommitted);
            uncommitted.clear();
            log.pagesAfterCommit = frame->pagesAfterCommit;
        }
    }
    return log;
}

// Whether the file is as the mark says its last writer left it, or as a fold of the log since made it.
bool fileAsLeft(const QString& path, const detail::LogMark& mark, const LogFrames& log) {
    if (mark.kind == detail::LogMark::Kind::FileAsOpened) {
        const auto now = detail::fileAsItIs(path);
        return now && detail::sameFile(*now, mark);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || detail::databasePageSize(file.read(100)) != mark.pageSize) return false;
    if (!file.seek(qint64(mark.page - 1) * mark.pageSize)) return false;
    const QByteArray page = file.read(mark.pageSize);
    // A fold of a commit that shrank the database cuts the page off the file.
    if (page.size() != qint64(mark.pageSize)) return log.pagesAfterCommit < mark.page;
    const QByteArray hash = detail::pageHash(page);
    return hash == mark.pageHash || log.imageHashes.contains(mark.page, hash);
}

// Folds copies of the file and its log in a private folder (made 0700) and asks the engine whether the
// result is sound.
bool trialFoldIsSound(const QString& path) {
    QTemporaryDir dir;
    if (!dir.isValid() || !QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QString copy = dir.filePath(QStringLiteral("trial.db"));
    if (!QFile::copy(path, copy) || !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        return false;
    sqlite3* trial = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &trial, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(trial, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(trial, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            sound = first && qstrcmp(first, "ok") == 0 && sqlite3_step(check) == SQLITE_DONE;
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(trial);
    return sound;
}

bool belongsToFile(const QString& path) {
    const auto log = readLog(path + QStringLiteral("-wal"));
    // A log without a committed frame changes nothing: the engine may fold and remove it.
    if (!log || log->imageHashes.isEmpty()) return true;
    const auto mark = detail::readLogMark(path);
    if (mark) {
        // Changed since (a backup put back, another file copied there): whatever the log then does to it.
        if (!fileAsLeft(path, *mark, *log)) return false;
        // The generation recorded, or the next one, begun on the file as the complete fold left it.
        if (mark->sameSalts(log->header.salt1, log->header.salt2) ||
            (mark->hasSalts && log->header.salt1 == mark->salt1 + 1))
            return true;
    }
    // No record (an earlier program, another one's log put there) or a log the writer had not yet noted.
    return trialFoldIsSound(path);
}

QString setAside(const QString& path) {
    const QString wal = path + QStringLiteral("-wal");
    const QString base = wal + QStringLiteral(".unmatched-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) name = base + u'-' + QString::number(n);
    if (!QFile::rename(wal, name)) return {};
    detail::removeLogMark(path);
    return name;
}

}  // namespace

LeftLog foldLeftLog(const QString& path) {
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    if (!QFileInfo(path).isFile() || !QFileInfo::exists(wal)) return {};
    // Looked at only when no connection here or elsewhere has it open: closing a descriptor here would drop
    // our connections' locks, and another program's log is its to fold.
    if (isOpenHere(path) || isOpenHere(wal) || isOpenHere(shm) || heldElsewhere(shm))
        return {LeftLog::Outcome::InUse, {}};
    if (!looksLikeDatabase(path) || !QFileInfo(path).isWritable() ||
        !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return {};
    if (!belongsToFile(path)) {
        const QString name = setAside(path);
        return name.isEmpty() ? LeftLog{} : LeftLog{LeftLog::Outcome::SetAside, name};
    }
    try {
        // Opening replays the log; the last connection's close copies it into the file and removes it.
        detail::Session session(path, Access::ReadWrite);
        if (!session.readOnly() && session.fold()) return {LeftLog::Outcome::Folded, {}};
    } catch (const Error&) {
    }
    return {};
}

}  // namespace db
