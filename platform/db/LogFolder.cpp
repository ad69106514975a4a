#include "platform/db/LogFolder.h"

#include <pthread.h>
#include <sqlite3.h>

#include <QFile>
#include <map>
#include <system_error>

#include "platform/db/Error.h"
#include "platform/db/OpenFiles.h"

namespace db::detail {
namespace {

// Folding the log into the file: at most once a second from the commits of a run, and half a second after
// the last commit. A fold copies only pages not yet in the file and syncs it once, so neither rate costs a
// run much; the file then lags its commits by about a second at most.
constexpr auto kFoldEvery = std::chrono::milliseconds(1000);
constexpr auto kFoldIdle = std::chrono::milliseconds(500);
// While another reader still needs the log, the fold is tried again every second, for a while.
constexpr auto kFoldRetry = std::chrono::milliseconds(1000);
constexpr int kFoldTries = 30;
// The engine's own bound on the log (its automatic checkpoint, which the writers' commit hook replaces).
constexpr int kLogFramesBound = 1000;

struct Registry {
    std::mutex lock;
    std::map<QString, std::weak_ptr<LogFolder>> folders;  // by the file's identity (fileKey)
};

// Never destroyed: a connection kept in a static object may close after every other static is gone.
Registry& registry() {
    static auto* folders = new Registry;
    return *folders;
}

}  // namespace

std::shared_ptr<LogFolder> LogFolder::of(const QString& path) {
    // One folder for the file however it is named (a link, a relative path, a bind mount).
    const QString key = fileKey(path);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto known = r.folders.find(key);
    if (known != r.folders.end())
        if (std::shared_ptr<LogFolder> folder = known->second.lock()) return folder;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A connection that has read nothing has no log to fold: one read opens it. The folds sync as the
    // writers' commits do.
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        throw Error(QStringLiteral("ログを書き戻す接続を開けません: ") + engine);
    }
    std::shared_ptr<LogFolder> folder(new LogFolder(key, db));
    try {
        folder->thread_ = std::thread(&LogFolder::loop, folder.get());
        pthread_setname_np(folder->thread_.native_handle(), kThreadName);
    } catch (const std::system_error& e) {
        throw Error(QStringLiteral("ログを書き戻すスレッドを開始できません: ") +
                    QString::fromLocal8Bit(e.what()));
    }
    r.folders[key] = folder;
    folder->registered_ = true;
    return folder;
}

LogFolder::LogFolder(QString key, sqlite3* db)
    : key_(std::move(key)), db_(db), lastCommit_(Clock::now()), lastFold_(lastCommit_) {}

LogFolder::~LogFolder() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();  // it folds what is left and closes its connection
    else
        sqlite3_close(db_);
    if (!registered_) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto entry = r.folders.find(key_);
    if (entry != r.folders.end() && entry->second.expired()) r.folders.erase(entry);  // not a newer folder's
}

void LogFolder::committed(int logFrames) {
    {
        std::lock_guard guard(lock_);
        unfolded_ = true;
        pending_ = true;
        tries_ = 0;
        lastCommit_ = Clock::now();
        if (logFrames >= kLogFramesBound) now_ = true;
    }
    wake_.notify_one();
}

void LogFolder::writerClosed() {
    {
        std::lock_guard guard(lock_);
        if (!unfolded_) return;
        now_ = true;
    }
    wake_.notify_one();
}

void LogFolder::loop() {
    std::unique_lock guard(lock_);
    while (!stop_) {
        if (!unfolded_) {
            wake_.wait(guard);
            continue;
        }
        // After a commit: half a second after the last one, or a second after the last fold in a run of
        // them; with nothing committed since, the retry of a fold a reader held back.
        Clock::time_point due = Clock::now();
        if (!now_)
            due =
                pending_ ? std::min(lastCommit_ + kFoldIdle, lastFold_ + kFoldEvery) : lastFold_ + kFoldRetry;
        if (Clock::now() < due) {
            wake_.wait_until(guard, due);
            continue;
        }
        now_ = false;
        pending_ = false;
        guard.unlock();
        const bool done = fold();
        guard.lock();
        lastFold_ = Clock::now();
        if (pending_) continue;  // committed meanwhile: folded as any commit
        if (done || ++tries_ >= kFoldTries) unfolded_ = false;
    }
    const bool left = unfolded_;
    guard.unlock();
    if (left) fold();
    // The file's last connection to close folds the log once more and removes it.
    sqlite3_close(db_);
}

bool LogFolder::fold() {
    return foldLog(db_);
}

bool foldLog(sqlite3* db) {
    // PASSIVE: takes no lock a writer or reader waits for and never waits itself; pages a reader of an
    // older state still needs stay in the log for the next fold. Nothing is lost either way.
    int logFrames = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    return rc == SQLITE_OK && copied >= logFrames;
}

}  // namespace db::detail
