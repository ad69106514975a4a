#include "platform/db/BookGuard.h"

#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"
#include "platform/db/OpenFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <map>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {
namespace {

constexpr char kOwnerFile[] = "owner";
constexpr qint64 kOwnerBound = 4096;

QString guardName(const QString& file) { return QFileInfo(file).fileName() + QStringLiteral("-lock"); }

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

struct Owner {
    QByteArray machineId;
    QByteArray bootId;
    QByteArray host;
    QByteArray user;
    QByteArray since;
    qint64 pid = 0;
    QByteArray start;

    QByteArray text() const {
        return "machine=" + host + "\nuser=" + user + "\nsince=" + since + "\npid=" + QByteArray::number(pid) +
               "\nmachine-id=" + machineId + "\nboot-id=" + bootId + "\nstart=" + start + '\n';
    }
    static Owner parse(const QByteArray& text) {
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
        }
        return o;
    }
};

const Owner& self() {
    static const Owner me = [] {
        Owner o;
        o.machineId = firstLine("/etc/machine-id");
        if (o.machineId.isEmpty()) o.machineId = firstLine("/var/lib/dbus/machine-id");
        o.bootId = firstLine("/proc/sys/kernel/random/boot_id");
        o.host = QSysInfo::machineHostName().toUtf8();
        if (const passwd* pw = ::getpwuid(::geteuid())) o.user = pw->pw_name;
        if (o.user.isEmpty()) o.user = QByteArray::number(::geteuid());
        return o;
    }();
    return me;
}

Owner thisProcess() {
    Owner o = self();
    o.pid = ::getpid();  // after a fork, the child's own
    o.start = startOf(o.pid).value_or(QByteArray());
    return o;
}

bool sameMachine(const Owner& o) {
    const Owner& me = self();
    return !o.machineId.isEmpty() && o.machineId == me.machineId && o.host == me.host;
}

bool isThisProcess(const Owner& o) {
    const Owner me = thisProcess();
    return sameMachine(o) && o.bootId == me.bootId && o.pid == me.pid && o.start == me.start;
}

// An owner on this machine whose program has ended (killed, or before the machine restarted).
bool endedHere(const Owner& o) {
    if (!sameMachine(o)) return false;
    if (o.bootId != self().bootId || o.pid <= 0) return true;
    if (::kill(static_cast<pid_t>(o.pid), 0) != 0 && errno == ESRCH) return true;
    const std::optional<QByteArray> start = startOf(o.pid);
    if (!start) return false;  // alive as far as can be seen
    return start->isEmpty() || (!o.start.isEmpty() && *start != o.start);  // ended, or its number reused
}

// The guard's owner file, read without following a link or waiting (a FIFO put there is no owner).
std::optional<QByteArray> readOwner(int folder, const QString& name) {
    const int dir = ::openat(folder, QFile::encodeName(name).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    const int fd = ::openat(dir, kOwnerFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0) return QByteArray();
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kOwnerBound);
        const ssize_t n = ::read(fd, text.data(), kOwnerBound);
        text.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    return text;
}

// Removes a guard folder (whatever stands at its name: a folder, a file, a link) by first renaming it
// aside, so that of two programs taking over the same stale guard only one removes it.
bool removeGuard(int folder, const QString& name) {
    const QByteArray from = QFile::encodeName(name);
    const QByteArray aside =
        from + ".gone-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (::renameat(folder, from.constData(), folder, aside.constData()) != 0) return false;
    struct stat st {};
    if (::fstatat(folder, aside.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        if (const int dir = ::openat(folder, aside.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            dir >= 0) {
            ::unlinkat(dir, kOwnerFile, 0);
            ::close(dir);
        }
        ::unlinkat(folder, aside.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(folder, aside.constData(), 0);
    }
    return true;
}

BookHolder holderOf(const QByteArray& record, const Owner& o) {
    BookHolder h;
    h.machine = QString::fromUtf8(o.host);
    h.user = QString::fromUtf8(o.user);
    h.since = QDateTime::fromString(QString::fromUtf8(o.since), Qt::ISODate);
    h.thisMachine = sameMachine(o);
    h.record = record;
    return h;
}

int openFolder(const QString& file) {
    return ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

namespace detail {

class GuardHold {
  public:
    explicit GuardHold(QString file) : file_(std::move(file)), name_(guardName(file_)) {}
    ~GuardHold() { release(); }
    GuardHold(const GuardHold&) = delete;
    GuardHold& operator=(const GuardHold&) = delete;

    void take();

  private:
    void release();
    bool writeOwner();
    [[noreturn]] void refuse(const QByteArray& record) const;

    QString file_;
    QString name_;
    int folder_ = -1;  // the file's folder: the guard is released there even after the folder was renamed
    bool held_ = false;
};

void GuardHold::refuse(const QByteArray& record) const {
    throw Error(inUseMessage(file_, holderOf(record, Owner::parse(record))), Error::Cause::InUse);
}

bool GuardHold::writeOwner() {
    Owner me = thisProcess();
    me.since = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    const QByteArray name = QFile::encodeName(name_);
    const int dir = ::openat(folder_, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    const int fd = ::openat(dir, kOwnerFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const QByteArray text = me.text();
    const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0) ::close(fd);
    if (!written) ::unlinkat(dir, kOwnerFile, 0);
    ::close(dir);
    return written;
}

void GuardHold::take() {
    folder_ = openFolder(file_);
    int why = folder_ < 0 ? errno : 0;
    const QByteArray name = QFile::encodeName(name_);
    for (int attempt = 0; folder_ >= 0 && attempt < 5; ++attempt) {
        if (::mkdirat(folder_, name.constData(), 0755) == 0) {
            if (writeOwner()) {
                held_ = true;
                return;
            }
            why = errno;
            ::unlinkat(folder_, name.constData(), AT_REMOVEDIR);
            break;
        }
        why = errno;
        if (why != EEXIST) break;
        const std::optional<QByteArray> record = readOwner(folder_, name_);
        const Owner owner = Owner::parse(record.value_or(QByteArray()));
        if (record && isThisProcess(owner)) {
            held_ = true;  // this program's own, left at a name it had before (its folder renamed back)
            return;
        }
        if (record && endedHere(owner)) {
            removeGuard(folder_, name_);
            continue;  // and take it
        }
        refuse(record.value_or(QByteArray()));
    }
    if (why == EEXIST)
        throw Error(QStringLiteral("'") + file_ + QStringLiteral("'の使用中の印を確かめられません"), Error::Cause::InUse);
    // No guard can be made (a folder that cannot be written, a full disk). On a local disk the engine's own
    // locks keep programs apart as before; on a share nothing would.
    if (isNetworkFolder(QFileInfo(file_).absolutePath()))
        throw Error(QStringLiteral("'") + file_ +
                    QStringLiteral("'はネットワーク上のフォルダにあり、使用中の印を作れないため開けません (") +
                    QString::fromLocal8Bit(::strerror(why)) +
                    QStringLiteral(")。ローカルディスクにコピーしてお使いください"));
}

void GuardHold::release() {
    if (held_) {
        const std::optional<QByteArray> record = readOwner(folder_, name_);
        // Only this process's own: a forked child shares the parent's hold but not its guard.
        if (record && isThisProcess(Owner::parse(*record))) {
            const QByteArray name = QFile::encodeName(name_);
            if (const int dir = ::openat(folder_, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                dir >= 0) {
                ::unlinkat(dir, kOwnerFile, 0);
                ::close(dir);
            }
            ::unlinkat(folder_, name.constData(), AT_REMOVEDIR);
        }
    }
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    held_ = false;
}

namespace {

struct Registry {
    std::mutex lock;
    std::map<QString, std::weak_ptr<GuardHold>> holds;  // by real path
};

Registry& registry() {
    static auto* r = new Registry;  // never destroyed: a connection in a static may close after it
    return *r;
}

}  // namespace

std::shared_ptr<GuardHold> holdBook(const QString& path) {
    const QString key = detail::realPathOf(path);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (const auto known = r.holds.find(key); known != r.holds.end())
        if (std::shared_ptr<GuardHold> hold = known->second.lock()) return hold;
    auto hold = std::make_shared<GuardHold>(key);
    hold->take();
    r.holds[key] = hold;
    return hold;
}

}  // namespace detail

std::optional<BookHolder> otherHolder(const QString& path) {
    const QString file = detail::realPathOf(path);
    const int folder = openFolder(file);
    if (folder < 0) return std::nullopt;
    struct stat st {};
    const QByteArray name = QFile::encodeName(guardName(file));
    std::optional<BookHolder> holder;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::optional<QByteArray> record = readOwner(folder, guardName(file));
        const Owner owner = Owner::parse(record.value_or(QByteArray()));
        if (!record || !(isThisProcess(owner) || endedHere(owner)))
            holder = holderOf(record.value_or(QByteArray()), owner);
    }
    ::close(folder);
    return holder;
}

bool breakGuard(const QString& path, const BookHolder& seen) {
    const QString file = detail::realPathOf(path);
    const int folder = openFolder(file);
    if (folder < 0) return false;
    const std::optional<QByteArray> record = readOwner(folder, guardName(file));
    const bool same = record.value_or(QByteArray()) == seen.record;
    const bool removed = same && removeGuard(folder, guardName(file));
    ::close(folder);
    return removed;
}

QString inUseMessage(const QString& path, const BookHolder& holder) {
    QString who = holder.machine.isEmpty() ? QStringLiteral("他のコンピュータ") : holder.machine;
    who += QStringLiteral(" の ") + (holder.user.isEmpty() ? QStringLiteral("誰か") : holder.user);
    QString text = QStringLiteral("'") + path + QStringLiteral("'は ") + who + QStringLiteral(" が使用中です");
    if (holder.since.isValid())
        text += QStringLiteral("（") + holder.since.toString(QStringLiteral("yyyy/MM/dd HH:mm")) +
                QStringLiteral("から）");
    return text;
}

}  // namespace db
