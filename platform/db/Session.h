#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db::detail {

class GuardHold;
class LogFolder;

// The engine handle behind a Connection, kept alive by open record sets; holds the prepared
// statements of each translated text for reuse.
class Session {
public:
    // create: makes the database in an empty file that the caller has just created.
    Session(const QString& path, Access access, bool create = false);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }
    bool readOnly() const { return readOnly_; }

    // A prepared, bound statement for one Jet statement that translates to one engine statement.
    sqlite3_stmt* acquire(const QString& jetSql, const Params& params);
    void release(const QString& jetSql, sqlite3_stmt* stmt);

    int execute(const QString& jetSql, const Params& params);
    // Steps a statement; true on a row, false when done; throws db::Error on failure.
    bool step(sqlite3_stmt* stmt);

    int level = 0;  // transaction nesting

    [[noreturn]] void fail(int rc) const;

    // Throws db::Error (Cause::InUse) when the book's guard is no longer this program's: before a write.
    void checkGuard() const;

    // Folds the log into the file here and now (foldLog); a writer's commits are folded by its file's
    // LogFolder, on a thread of its own.
    bool fold();

    // Closes the connection now, as its end does (its transaction rolled back, its log folded, its guard
    // released); the session stays, closed (handle() is null).
    void shutdown();
    // shutdown() of every session this thread opened (db::closeAll).
    static void closeAllOfThisThread();

private:
    void openEngine(const QByteArray& name, int flags);
    void openAlone();
    static int committed(void* self, sqlite3* db, const char* schema, int logFrames);
    sqlite3_stmt* prepare(const QString& engineSql);
    qint64 pragmaValue(const char* pragma);
    void finalizeAll();
    void removeWalFiles() const;
    bool onlyBlanks(const QString& rest);
    void bind(sqlite3_stmt* stmt, const Params& params);

    sqlite3* db_ = nullptr;
    QString path_;
    bool readOnly_ = false;
    bool network_ = false;  // a writer in a network folder: the rollback journal, no fold
    bool tidyWal_ = false;  // a read-only look made the -wal and -shm files: have them removed at the end
    QHash<QString, std::vector<sqlite3_stmt*>> idle_;
    // A writer's commits are folded into the file soon after they are made: a copy of the file alone then
    // holds them, and so does the file after a crash that leaves the log behind.
    std::shared_ptr<LogFolder> folder_;
    std::shared_ptr<GuardHold> guard_;
};

}  // namespace db::detail
