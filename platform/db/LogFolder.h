#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace db::detail {

// Folds a database's write-ahead log into its file (PASSIVE checkpoints) on a thread and a connection of
// its own, so that copying a large log never holds the thread that committed it (a window's, mostly).
// One per file in the process, shared by the file's writers: a writer that closes leaves the fold to the
// others' folder, and the last one to close ends it (a last fold, its connection closed, its thread joined),
// so a closed book keeps no connection and no fold runs on it afterwards.
class LogFolder {
  public:
    static constexpr char kThreadName[] = "lm_db fold";  // as the system lists the thread

    // The folder of the database file at path, made for the first writer; throws db::Error when its
    // connection cannot be opened or its thread started.
    static std::shared_ptr<LogFolder> of(const QString& path);
    ~LogFolder();
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // A writer committed, leaving logFrames frames in the log.
    void committed(int logFrames);
    // A writer closes: its commits are folded now (by the thread) rather than after the idle delay.
    void writerClosed();

  private:
    using Clock = std::chrono::steady_clock;
    LogFolder(QString key, sqlite3* db);
    void loop();
    bool fold();

    const QString key_;  // the file's identity (fileKey)
    sqlite3* db_;        // used by the thread alone once it runs
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool unfolded_ = false;  // commits the file may not hold yet
    bool pending_ = false;   // a commit since the last fold began
    bool now_ = false;       // fold without waiting for the idle delay
    int tries_ = 0;          // folds since the last commit that left pages behind
    Clock::time_point lastCommit_;
    Clock::time_point lastFold_;
    std::thread thread_;
    bool registered_ = false;  // the registry names it (made under its lock)
};

// One PASSIVE checkpoint on db: copies what the log holds into the file as far as no reader still needs it;
// never waits. True when the file then holds every commit.
bool foldLog(sqlite3* db);

}  // namespace db::detail
