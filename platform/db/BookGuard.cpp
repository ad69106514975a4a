#include "platform/db/BookGuard.h"

#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"
#include "platform/db/GuardFiles.h"
#include "platform/db/MachineLock.h"
#include "platform/db/OpenFiles.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

using namespace detail::guardfiles;

namespace {

// How long a guard that cannot be read, made or removed now is tried again before the opening gives up: a
// file server's client may still show a guard removed a moment ago, or refuse to remove one while another
// machine reads it.
constexpr auto kRetryFor = std::chrono::seconds(5);
constexpr auto kRetryStep = std::chrono::milliseconds(20);
// A guard whose owner names nobody is an earlier version's in the making (milliseconds) or one whose making
// was cut short: watched this long unchanged, it is taken over.
constexpr auto kMakingTakes = std::chrono::seconds(2);
// Rounds of taking over and making again, against a folder that keeps changing.
constexpr int kRounds = 50;

QString guardName(const QString& file) { return QFileInfo(file).fileName() + QStringLiteral("-lock"); }

QString quoted(const QString& file) { return QStringLiteral("'") + file + QStringLiteral("'"); }

QString systemText(int error) { return QString::fromLocal8Bit(::strerror(error)); }

// Whether the guard's folder can be written from here: where it cannot, no guard can be made or removed.
bool writableHere(const QString& file) {
    return ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK) == 0;
}

BookHolder holderOf(const QByteArray& record, bool known, bool removableHere = true) {
    const Owner o = Owner::parse(record);
    BookHolder h;
    h.removableHere = removableHere;
    h.known = known && !o.namesNobody();
    if (h.known) {
        h.machine = QString::fromUtf8(o.host);
        h.user = QString::fromUtf8(o.user);
        h.since = QDateTime::fromString(QString::fromUtf8(o.since), Qt::ISODate);
        h.thisMachine = sameMachine(o);
    }
    h.record = record;
    return h;
}

// The book's folder as a place to work in, not to read: a folder the user may write but not list (a drop
// folder, mode 0333) takes a guard all the same.
int openFolder(const QString& file) {
    return ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

[[noreturn]] void cannotCheck(const QString& file, int error) {
    throw Error(quoted(file) + QStringLiteral("の使用中の印を確かめられません (") + systemText(error) +
                    QStringLiteral(")。しばらくしてからもう一度開いてください"),
                Error::Cause::InUse);
}

// Takeovers of one guard, by every program of this machine, one at a time: a program that judged it ended
// looks again once it has the turn, so none removes the guard another has just made.
std::optional<detail::MachineLock> takeoverTurn(const Seen& seen, Clock::time_point deadline) {
    const QByteArray key = seen.record.isEmpty() ? QByteArray::number(quint64(seen.device)) + ':' +
                                                       QByteArray::number(quint64(seen.inode))
                                                 : seen.record;
    return detail::MachineLock::take("guard-takeover:" + key, deadline);
}

}  // namespace

namespace detail {

GuardHold::GuardHold(int folder, QString file, QString name)
    : folder_(folder), file_(std::move(file)), name_(std::move(name)) {}

GuardHold::~GuardHold() { release(); }

void GuardHold::take() {
    auto deadline = Clock::now() + kRetryFor;
    Owner me = thisProcess();
    me.since = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    me.hold = randomTag();
    const QByteArray record = me.text();
    std::optional<Seen> nobody;  // a guard naming nobody, watched since `watched`
    Clock::time_point watched;
    for (int takeovers = 0; takeovers < kRounds;) {
        bool couldMake = false;
        const int made = make(folder_, name_, record, couldMake);
        if (made == 0) {
            record_ = record;
            made_ = true;
            sweep(folder_, name_);
            return;
        }
        const Seen seen = look(folder_, name_);
        if (seen.kind == Seen::Kind::Missing) {
            if (!couldMake) {
                // No guard can be made here (a folder or share this program cannot write, a full disk). On a
                // local disk the engine's own locks keep this machine's programs apart, and no other machine
                // reaches it; on a share only reading is safe.
                readOnly_ = isNetworkFolder(QFileInfo(file_).absolutePath());
                return;
            }
            // Removed since, or a file server's client still showing one removed: made again.
            if (Clock::now() >= deadline) cannotCheck(file_, made);
            std::this_thread::sleep_for(kRetryStep);
            continue;
        }
        if (seen.kind == Seen::Kind::Unreadable) {
            if (Clock::now() >= deadline) cannotCheck(file_, seen.error);
            std::this_thread::sleep_for(kRetryStep);
            continue;
        }
        if (seen.kind == Seen::Kind::Other)
            throw Error(inUseMessage(file_, holderOf(seen.record, false, writableHere(file_))), Error::Cause::InUse);
        const Owner owner = Owner::parse(seen.record);
        if (owner.namesNobody()) {
            if (!nobody || nobody->device != seen.device || nobody->inode != seen.inode ||
                nobody->record != seen.record) {
                nobody = seen;
                watched = Clock::now();
            }
            if (Clock::now() - watched < kMakingTakes) {
                std::this_thread::sleep_for(kRetryStep);
                continue;
            }
        } else if (isThisProcess(owner)) {
            // This process's own: another hold of it (reached by another way), or one it could not remove.
            record_ = seen.record;
            foundOwn_ = true;
            return;
        } else if (!endedHere(owner)) {
            throw Error(inUseMessage(file_, holderOf(seen.record, true, writableHere(file_))), Error::Cause::InUse);
        }
        if (!couldMake && !writableHere(file_)) {
            // Left by a program that ended, in a folder nothing can be written to from here (read-only media):
            // it cannot be taken over, and nobody writes the book through it; read as it stands.
            readOnly_ = true;
            return;
        }
        // Ended, or naming nobody for longer than a making takes: taken over, one program at a time.
        deadline = Clock::now() + kRetryFor;
        const std::optional<MachineLock> turn = takeoverTurn(seen, deadline);
        if (!turn) cannotCheck(file_, EBUSY);
        int error = 0;
        ++takeovers;
        if (removeIf(folder_, name_, seen.record, deadline, &error) == Removal::Failed) {
            if (stickyAgainst(folder_, seen.owner))
                throw Error(quoted(file_) + QStringLiteral("には、終了した ") + QString::fromUtf8(owner.user) +
                                QStringLiteral(" のプログラムが残した使用中の印 (") + name_ +
                                QStringLiteral(") があり、このフォルダではその印を作ったユーザーと管理者のほかは"
                                               "取り除けません。そのユーザーがもう一度開いて閉じるか、管理者が印を"
                                               "削除すると開けます"),
                            Error::Cause::InUse);
            cannotCheck(file_, error);
        }
        nobody.reset();
    }
    cannotCheck(file_, EBUSY);
}

namespace {
std::atomic<quint64> checks{0};
}  // namespace

quint64 guardChecks() { return checks.load(); }

void GuardHold::checkStillHeld() const {
    if (record_.isEmpty()) return;
    checks.fetch_add(1, std::memory_order_relaxed);
    const auto deadline = Clock::now() + kRetryFor;
    for (;;) {
        const Seen seen = look(folder_, name_);
        if (seen.kind != Seen::Kind::Unreadable) {
            if (seen.kind == Seen::Kind::Folder && seen.record == record_) return;
            throw Error(quoted(file_) +
                            QStringLiteral("の使用中の印が他から取り除かれたため、書き込みません (他のコンピュータが"
                                           "このデータベースを使用している場合があります)。データベースを開き直して"
                                           "ください"),
                        Error::Cause::InUse);
        }
        if (Clock::now() >= deadline) cannotCheck(file_, seen.error);
        std::this_thread::sleep_for(kRetryStep);
    }
}

void GuardHold::release() {
    // Only this process's own: a forked child shares the parent's hold but not its guard.
    if (made_ && isThisProcess(Owner::parse(record_))) removeIf(folder_, name_, record_, Clock::now() + kRetryFor);
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    made_ = false;
}

namespace {

// The guard's place: the folder by its identity and the guard's name, so that every spelling of the book (a
// link, a bind mount, the folder renamed meanwhile) finds the one hold.
using Place = std::tuple<dev_t, ino_t, QString>;

struct Registry {
    std::mutex lock;
    std::map<Place, std::weak_ptr<GuardHold>> holds;
    std::map<QByteArray, std::weak_ptr<GuardHold>> byOwner;  // the guards made, by what each alone says
};

Registry& registry() {
    static auto* r = new Registry;  // never destroyed: a connection in a static may close after it
    return *r;
}

}  // namespace

std::shared_ptr<GuardHold> holdBook(const QString& path) {
    const QString file = realPathOf(path);
    const int folder = openFolder(file);
    struct stat at {};
    if (folder < 0 || ::fstat(folder, &at) != 0) {
        const int why = errno;
        if (folder >= 0) ::close(folder);
        if (isNetworkFolder(QFileInfo(file).absolutePath()))
            throw Error(quoted(file) + QStringLiteral("のフォルダを開けません (") + systemText(why) + u')',
                        Error::Cause::InUse);
        return std::make_shared<GuardHold>(-1, file, guardName(file));  // as the engine alone: it says why
    }
    const Place place{at.st_dev, at.st_ino, guardName(file)};
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase_if(r.holds, [](const auto& e) { return e.second.expired(); });
    std::erase_if(r.byOwner, [](const auto& e) { return e.second.expired(); });
    if (const auto known = r.holds.find(place); known != r.holds.end())
        if (std::shared_ptr<GuardHold> hold = known->second.lock()) {
            ::close(folder);
            return hold;
        }
    auto hold = std::make_shared<GuardHold>(folder, file, guardName(file));
    hold->take();
    if (hold->foundOwn()) {
        // The guard another hold made, reached by another way (two mounts of one share): that hold's.
        if (std::shared_ptr<GuardHold> maker = r.byOwner[hold->record()].lock()) {
            r.holds[place] = maker;
            return maker;
        }
        hold->adopt();
    }
    r.holds[place] = hold;
    if (!hold->record().isEmpty()) r.byOwner[hold->record()] = hold;
    return hold;
}

}  // namespace detail

std::optional<BookHolder> otherHolder(const QString& path) {
    const QString file = detail::realPathOf(path);
    const int folder = openFolder(file);
    if (folder < 0) return std::nullopt;
    const Seen seen = look(folder, guardName(file));
    ::close(folder);
    switch (seen.kind) {
        case Seen::Kind::Missing:
        case Seen::Kind::Unreadable:  // looked at again, with patience, by the opening
            return std::nullopt;
        case Seen::Kind::Other:
            return holderOf(seen.record, false, writableHere(file));
        case Seen::Kind::Folder:
            break;
    }
    const Owner owner = Owner::parse(seen.record);
    if (owner.namesNobody() || isThisProcess(owner) || endedHere(owner)) return std::nullopt;
    return holderOf(seen.record, true, writableHere(file));
}

bool breakGuard(const QString& path, const BookHolder& seen) {
    const QString file = detail::realPathOf(path);
    const int folder = openFolder(file);
    if (folder < 0) return false;
    const auto deadline = Clock::now() + kRetryFor;
    Seen now = look(folder, guardName(file));
    now.record = seen.record;
    const std::optional<detail::MachineLock> turn = takeoverTurn(now, deadline);
    const Removal removed = turn ? removeIf(folder, guardName(file), seen.record, deadline) : Removal::Failed;
    ::close(folder);
    return removed == Removal::Removed || removed == Removal::NotThere;
}

QString inUseMessage(const QString& path, const BookHolder& holder) {
    QString text;
    if (!holder.known) {
        text = quoted(path) + QStringLiteral("には使用中の印 (") + guardName(path) +
               QStringLiteral(") がありますが、誰が使用しているかは分かりません");
    } else {
        text = quoted(path) + QStringLiteral("は ") + holder.machine + QStringLiteral(" の ") + holder.user +
               QStringLiteral(" が使用中です");
        if (holder.since.isValid())
            text += QStringLiteral("（") + holder.since.toString(QStringLiteral("yyyy/MM/dd HH:mm")) +
                    QStringLiteral("から）");
    }
    if (!holder.removableHere && !holder.thisMachine)
        text += QStringLiteral("。このフォルダにはここから書き込めないため、その印 (") + guardName(path) +
                QStringLiteral(") をここから取り除くことはできません。") +
                (holder.known ? holder.machine + QStringLiteral(" でデータベースを閉じるか、") : QString()) +
                QStringLiteral("書き込めるコンピュータで印を取り除いてから開いてください");
    return text;
}

}  // namespace db
