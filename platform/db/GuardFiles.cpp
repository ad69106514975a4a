#include "platform/db/GuardFiles.h"

#include "platform/files/Writes.h"

#include <QFile>
#include <QSysInfo>

#include <thread>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::detail::guardfiles {
namespace {

constexpr char kOwnerFile[] = "owner";
constexpr qint64 kOwnerBound = 4096;
constexpr auto kRetryStep = std::chrono::milliseconds(20);
// A making folder that never got its owner is given up this long after it was made (a making takes
// milliseconds), on the folder's own clock.
constexpr time_t kMakingLeftAfter = 10;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray firstLine(const char* file) {
    QFile f(QString::fromLatin1(file));
    return f.open(QIODevice::ReadOnly) ? f.readLine(256).trimmed() : QByteArray();
}

// A process's start, in clock ticks since the machine started: "" when it has ended (gone, or a zombie not
// yet reaped), nothing when its record cannot be read (another user's, where /proc hides them).
std::optional<QByteArray> startOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return QByteArray();
        return std::nullopt;
    }
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks: the fields counted after its last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return std::nullopt;
    if (fields[0] == "Z" || fields[0] == "X") return QByteArray();
    return fields[19];
}

// Never destroyed (see thisProcess).
const Owner& self() {
    static const Owner* me = [] {
        auto* o = new Owner;
        o->machineId = firstLine("/etc/machine-id");
        if (o->machineId.isEmpty()) o->machineId = firstLine("/var/lib/dbus/machine-id");
        o->bootId = firstLine("/proc/sys/kernel/random/boot_id");
        o->host = QSysInfo::machineHostName().toUtf8();
        return o;
    }();
    return *me;
}


// A file server's client that cannot sync says so; the owner is then as safe as that server makes it.
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; }

// The owner file's text: "" when there is none or it is no regular file (never opened for waiting).
QByteArray readOwnerFile(int dir, int& error) {
    error = 0;
    const int fd = ::openat(dir, kOwnerFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ELOOP && errno != ENXIO) error = errno;
        return {};
    }
    QByteArray text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kOwnerBound);
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, text.data() + got, size_t(kOwnerBound - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            got += n;
            if (got == kOwnerBound) break;
        }
        text.resize(got);
    }
    ::close(fd);
    return text;
}

// Removes what a folder holds, sub-folders too (whatever was put into a guard), never following a link.
void emptyFolder(int dir, int depth) {
    constexpr int kDeepest = 16;
    DIR* entries = ::fdopendir(::dup(dir));
    if (!entries) return;
    while (const dirent* e = ::readdir(entries)) {
        if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0) continue;
        if (::unlinkat(dir, e->d_name, 0) == 0 || errno != EISDIR || depth >= kDeepest) continue;
        const int sub = ::openat(dir, e->d_name, kOpenFolder);
        if (sub < 0) continue;
        emptyFolder(sub, depth + 1);
        ::close(sub);
        ::unlinkat(dir, e->d_name, AT_REMOVEDIR);
    }
    ::closedir(entries);
}

// Empties and removes a folder that is no guard any more (renamed aside): its entries are files, never
// followed; what a file server refuses while another machine has it open is tried again until the deadline.
bool removeFolder(int folder, const QByteArray& name, Clock::time_point deadline) {
    for (;;) {
        const int dir = ::openat(folder, name.constData(), kOpenFolder);
        if (dir < 0) {
            if (errno == ENOENT) return true;
            if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(folder, name.constData(), 0) == 0;
        } else {
            emptyFolder(dir, 0);
            ::close(dir);
            if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kRetryStep);
    }
}

}  // namespace

QByteArray randomTag() {
    quint64 value = 0;
    if (::getrandom(&value, sizeof value, 0) != ssize_t(sizeof value))
        value = quint64(::getpid()) << 32 ^ quint64(Clock::now().time_since_epoch().count());
    return QByteArray::number(value, 16);
}

QByteArray Owner::text() const {
    QByteArray t = "machine=" + host + "\nuser=" + user + "\nsince=" + since + "\npid=" + QByteArray::number(pid) +
                   "\nmachine-id=" + machineId + "\nboot-id=" + bootId + "\nstart=" + start + '\n';
    if (!hold.isEmpty()) t += "hold=" + hold + '\n';
    return t;
}

Owner Owner::parse(const QByteArray& text) {
    Owner o;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "machine") o.host = value;
        else if (key == "user") o.user = value;
        else if (key == "since") o.since = value;
        else if (key == "pid") o.pid = value.toLongLong();
        else if (key == "machine-id") o.machineId = value;
        else if (key == "boot-id") o.bootId = value;
        else if (key == "start") o.start = value;
        else if (key == "hold") o.hold = value;
    }
    return o;
}

Owner thisProcess() {
    Owner o = self();
    // The user it runs as now, and after a fork the child's own process.
    if (const passwd* pw = ::getpwuid(::geteuid())) o.user = pw->pw_name;
    if (o.user.isEmpty()) o.user = QByteArray::number(::geteuid());
    o.pid = ::getpid();
    o.start = startOf(o.pid).value_or(QByteArray());
    return o;
}

bool sameMachine(const Owner& o) {
    const Owner& me = self();
    return !o.machineId.isEmpty() && o.machineId == me.machineId && o.host == me.host;
}

bool isThisProcess(const Owner& o) {
    if (!sameMachine(o) || o.pid != ::getpid() || o.bootId != self().bootId) return false;
    return o.start == startOf(o.pid).value_or(QByteArray());
}

bool endedHere(const Owner& o) {
    if (!sameMachine(o)) return false;
    if (o.bootId != self().bootId || o.pid <= 0) return true;
    if (::kill(static_cast<pid_t>(o.pid), 0) != 0 && errno == ESRCH) return true;
    const std::optional<QByteArray> start = startOf(o.pid);
    if (!start) return false;  // alive as far as can be seen
    return start->isEmpty() || (!o.start.isEmpty() && *start != o.start);  // ended, or its number reused
}

Seen look(int folder, const QString& name) {
    Seen seen;
    const int dir = ::openat(folder, QFile::encodeName(name).constData(), kOpenFolder | O_NONBLOCK);
    if (dir < 0) {
        seen.error = errno;
        if (errno == ENOENT) seen.kind = Seen::Kind::Missing;
        else if (errno == ENOTDIR || errno == ELOOP) seen.kind = Seen::Kind::Other;
        else seen.kind = Seen::Kind::Unreadable;
        return seen;
    }
    struct stat st {};
    if (::fstat(dir, &st) == 0) {
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
        seen.owner = st.st_uid;
        seen.modified = st.st_mtime;
    }
    seen.kind = Seen::Kind::Folder;
    seen.record = readOwnerFile(dir, seen.error);
    if (seen.error != 0) seen.kind = Seen::Kind::Unreadable;
    ::close(dir);
    return seen;
}

int make(int folder, const QString& name, const QByteArray& record, bool& couldMake) {
    const QByteArray target = QFile::encodeName(name);
    const QByteArray making = target + ".making-" + randomTag();
    couldMake = ::mkdirat(folder, making.constData(), 0700) == 0;
    if (!couldMake) return errno;
    int why = 0;
    const int dir = ::openat(folder, making.constData(), kOpenFolder);
    if (dir < 0) why = errno;
    if (dir >= 0) {
        // Readable by every user, so that each can be told who has the book; in a folder others may write
        // (without the sticky bit) as writable as the folder, so that whoever takes it over can also remove it.
        struct stat at {};
        mode_t mode = 0755;
        if (::fstat(folder, &at) == 0 && !(at.st_mode & S_ISVTX)) mode |= at.st_mode & 0022;
        errno = 0;
        const int fd = ::openat(dir, kOwnerFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 || !files::writeAll(fd, record) || !synced(fd)) why = errno ? errno : EIO;
        if (fd >= 0) {
            // Modes a share cannot keep are its own affair: the guard works without them.
            (void)::fchmod(fd, 0644);
            (void)::fchmod(dir, mode);
            ::close(fd);
        }
        ::close(dir);
    }
    if (why == 0 && ::renameat(folder, making.constData(), folder, target.constData()) == 0) return 0;
    if (why == 0) why = errno;
    else couldMake = false;  // the folder takes a folder but no owner in it: a full disk, a quota
    removeFolder(folder, making, Clock::now());
    return why;
}

Removal removeIf(int folder, const QString& name, const QByteArray& expected, Clock::time_point deadline, int* error) {
    const QByteArray from = QFile::encodeName(name);
    for (;;) {
        const Seen seen = look(folder, name);
        if (seen.kind == Seen::Kind::Missing) return Removal::NotThere;
        if (seen.kind != Seen::Kind::Unreadable) {
            if (seen.record != expected) return Removal::Differs;
            const QByteArray aside = from + ".gone-" + randomTag();
            if (::renameat(folder, from.constData(), folder, aside.constData()) == 0) {
                // What was moved is the guard seen, unless another program made one in between: that one back.
                const Seen moved = look(folder, QFile::decodeName(aside));
                if (moved.kind != Seen::Kind::Unreadable && moved.record != expected) {
                    ::renameat(folder, aside.constData(), folder, from.constData());
                    return Removal::Differs;
                }
                removeFolder(folder, aside, deadline);
                return Removal::Removed;
            }
            if (errno == ENOENT) continue;
            if (error) *error = errno;
            if (errno == EROFS) return Removal::Failed;  // read-only media: waiting changes nothing
            if ((errno == EPERM || errno == EACCES) && stickyAgainst(folder, seen.owner)) return Removal::Failed;
        } else if (error) {
            *error = seen.error;
        }
        if (Clock::now() >= deadline) return Removal::Failed;
        std::this_thread::sleep_for(kRetryStep);
    }
}

void sweep(int folder, const QString& name) {
    const QByteArray gone = QFile::encodeName(name) + ".gone-";
    const QByteArray making = QFile::encodeName(name) + ".making-";
    QList<QByteArray> leftovers;
    // The folder is held as a place only: listed through a descriptor of its own, where it may be read.
    const int list = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;
    DIR* entries = ::fdopendir(list);
    if (!entries) {
        ::close(list);
        return;
    }
    // The guard just made tells the time on the folder's own clock, which a file server's may be off from ours.
    const time_t now = look(folder, name).modified;
    while (const dirent* e = ::readdir(entries)) {
        const QByteArray entry(e->d_name);
        if (entry.startsWith(gone)) {
            leftovers << entry;
        } else if (entry.startsWith(making)) {
            // Another program's guard in the making, unless the program that began it has ended.
            const Seen seen = look(folder, QFile::decodeName(entry));
            const Owner o = Owner::parse(seen.record);
            const bool ended = !o.namesNobody() ? endedHere(o) : seen.modified < now - kMakingLeftAfter;
            if (seen.kind == Seen::Kind::Folder && ended) leftovers << entry;
        }
    }
    ::closedir(entries);
    for (const QByteArray& entry : leftovers) removeFolder(folder, entry, Clock::now());
}

bool stickyAgainst(int folder, uid_t guardOwner) {
    struct stat at {};
    const uid_t me = ::geteuid();
    return me != 0 && ::fstat(folder, &at) == 0 && (at.st_mode & S_ISVTX) && at.st_uid != me && guardOwner != me;
}

}  // namespace db::detail::guardfiles
