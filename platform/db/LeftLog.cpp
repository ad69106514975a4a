#include "platform/db/LeftLog.h"

#include "platform/db/BookGuard.h"
#include "platform/db/Error.h"
#include "platform/db/OpenFiles.h"
#include "platform/db/Session.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {
namespace {

// The engine's locks in the -shm file: the slots at 120..127 and, held by every connection while it has the
// database open, the byte at 128.
constexpr off_t kShmLocksFrom = 120;
constexpr off_t kShmLocksLength = 9;

const QString kSetAsideInfix = QStringLiteral("-wal.unmatched-");

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The engine would remove a -wal beside a file too short to be a database; what is none stays untouched.
// Read without waiting: the path was checked to be a regular file.
bool looksLikeDatabase(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[16] = {};
    const bool is = ::read(fd, head, sizeof head) == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
    ::close(fd);
    return is;
}

// Whether another program of this machine has the database open: it holds a lock in the -shm. Only called
// when this process has none of the files open, so closing the descriptor drops no lock of ours.
bool heldElsewhere(const QString& shm) {
    if (!isRegularFile(shm)) return false;
    const int fd = ::open(QFile::encodeName(shm).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

enum class Check { Sound, Broken, Unsure };

Check checkFailure(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Check::Broken : Check::Unsure;
}

// The engine's integrity check of the file, read through its log or (immutable: the engine then never
// looks beside the file) alone. Read-only, which changes nothing (the log is neither folded nor removed at the
// close) and reads the same rows and errors at a third of a writer's cost.
Check integrity(const QString& file, bool throughLog) {
    sqlite3* db = nullptr;
    QByteArray name = QFile::encodeName(file);
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY;
    if (!throughLog) {
        name = QUrl::fromLocalFile(file).toEncoded() + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    Check result = Check::Unsure;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check);
            if (rc == SQLITE_ROW) {
                const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
                result = first && qstrcmp(first, "ok") == 0 ? Check::Sound : Check::Broken;
                if (result == Check::Sound && sqlite3_step(check) != SQLITE_DONE) result = Check::Broken;
            } else {
                result = checkFailure(rc);
            }
        } else {
            result = checkFailure(rc);
        }
        sqlite3_finalize(check);
    } else {
        result = checkFailure(rc);
    }
    sqlite3_close(db);
    return result;
}

QString setAside(const QString& file) {
    const QString wal = file + QStringLiteral("-wal");
    const QString base = file + kSetAsideInfix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) name = base + u'-' + QString::number(n);
    if (!QFile::rename(wal, name)) return {};
    // Its index would describe a log that is not there; the engine makes a new one, but not if this one
    // could be taken for the next log's.
    ::unlink(QFile::encodeName(file + QStringLiteral("-shm")).constData());
    return name;
}

// What an earlier version kept beside a book; nothing reads it now. Removed without following a link.
void removeEarlierRecord(const QString& file) {
    ::unlink(QFile::encodeName(file + QStringLiteral("-logmark")).constData());
}

}  // namespace

LeftLog foldLeftLog(const QString& path) {
    // The engine keeps the log beside the file a link leads to.
    const QString file = detail::realPathOf(path);
    if (!isRegularFile(file)) return {};
    const QString wal = file + QStringLiteral("-wal");
    const QString shm = file + QStringLiteral("-shm");
    if (!isRegularFile(wal)) return {};
    // Looked at only when no connection here or elsewhere has it open: closing a descriptor here would drop
    // our connections' locks, and another program's log is its to fold.
    if (isOpenHere(file) || isOpenHere(wal) || isOpenHere(shm)) return {LeftLog::Outcome::InUse, {}};
    std::shared_ptr<detail::GuardHold> guard;
    try {
        guard = detail::holdBook(file);
    } catch (const Error& e) {
        if (e.cause() == Error::Cause::InUse) return {LeftLog::Outcome::InUse, {}};
        return {};
    }
    if (heldElsewhere(shm)) return {LeftLog::Outcome::InUse, {}};
    if (!looksLikeDatabase(file)) return {};
    const bool writable = QFileInfo(file).isWritable() && QFileInfo(QFileInfo(file).absolutePath()).isWritable();

    const Check throughLog = integrity(file, true);
    if (throughLog == Check::Broken && integrity(file, false) == Check::Sound) {
        if (!writable) return {LeftLog::Outcome::Foreign, {}};
        const QString name = setAside(file);
        if (name.isEmpty()) return {LeftLog::Outcome::Foreign, {}};
        removeEarlierRecord(file);
        return {LeftLog::Outcome::SetAside, name};
    }
    // Sound, or nothing proves the log foreign: the engine's own way, folded now.
    if (!writable || throughLog == Check::Unsure) return {};
    try {
        // Opening replays the log; the fold copies it into the file, the close removes it.
        detail::Session session(file, Access::ReadWrite);
        if (!session.readOnly() && session.fold()) {
            removeEarlierRecord(file);
            return {LeftLog::Outcome::Folded, {}};
        }
    } catch (const Error&) {
    }
    return {};
}

QStringList setAsideLogs(const QString& path) {
    const QFileInfo info(detail::realPathOf(path));
    QStringList found;
    const QString prefix = info.fileName() + kSetAsideInfix;
    for (const QString& name : QDir(info.absolutePath()).entryList({prefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        if (name.startsWith(prefix)) found << info.absoluteDir().filePath(name);
    return found;
}

}  // namespace db
