#include "platform/db/Session.h"

#include "platform/db/DateValue.h"
#include "platform/db/Error.h"
#include "platform/db/JetSql.h"
#include "platform/db/LogFolder.h"
#include "platform/db/OpenFiles.h"
#include "platform/db/BookGuard.h"
#include "platform/db/FolderKind.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>


namespace db::detail {
namespace {

constexpr qsizetype kMaxCachedTexts = 512;

QString engineMessage(sqlite3* db) {
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // "unable to open database file" says nothing of why: the system's own words do.
    const int primary = sqlite3_errcode(db) & 0xff;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && sqlite3_system_errno(db) != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(sqlite3_system_errno(db)));
    return text;
}

// Errors that already say what stops the file in words of their own, naming it.
bool saysItself(const Error& e) { return e.cause() == Error::Cause::InUse || e.cause() == Error::Cause::ReadOnly; }

// Every open session of the process, with the thread that opened it: what closeAll closes.
struct Live {
    std::mutex lock;
    std::map<Session*, std::thread::id> sessions;
};

Live& live() {
    static auto* l = new Live;  // never destroyed: a connection in a static may close after it
    return *l;
}

}  // namespace

void Session::closeAllOfThisThread() {
    std::vector<Session*> mine;
    {
        Live& l = live();
        std::lock_guard guard(l.lock);
        for (const auto& [session, thread] : l.sessions)
            if (thread == std::this_thread::get_id()) mine.push_back(session);
    }
    // Readers first: the last writer to close folds the log and lets the engine remove it, a reader cannot.
    std::stable_partition(mine.begin(), mine.end(), [](const Session* s) { return s->readOnly(); });
    for (Session* s : mine) s->shutdown();
}

Session::Session(const QString& path, Access access, bool create) : path_(path) {
    if (path.isEmpty()) throw Error(QStringLiteral("データベースのファイルが指定されていません"));
    // A writer needs its -wal and -shm files beside the database; in a folder it cannot write, read only.
    if (access == Access::ReadWrite && !create && !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        access = Access::ReadOnly;
    // One program at a time on a book, here or on another machine: refused in words before the engine
    // touches the file (its log would be folded, its index shared, by two).
    guard_ = holdBook(path);
    if (guard_->readOnly()) access = Access::ReadOnly;
    int flags = SQLITE_OPEN_NOMUTEX | (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (create) flags |= SQLITE_OPEN_CREATE;
    tidyWal_ = access == Access::ReadOnly && !QFile::exists(path + QStringLiteral("-wal")) &&
               !QFile::exists(path + QStringLiteral("-shm"));
    openEngine(QFile::encodeName(path), flags);
    try {
        // Reading the header here makes a file that is no database fail at open, as Jet does. An empty
        // file is none either: only creating may turn it into one.
        qint64 pages = 0;
        try {
            pages = pragmaValue("PRAGMA page_count");
        } catch (const Error&) {
            if (access != Access::ReadOnly || (sqlite3_errcode(db_) & 0xff) != SQLITE_CANTOPEN) throw;
            openAlone();
            pages = pragmaValue("PRAGMA page_count");
        }
        if (pages == 0 && !create) throw Error(QStringLiteral("データベースではありません"), Error::Cause::NotADatabase);
        // SQLite opens a file it may not write read-only; the journal mode is a write, so only a writer sets it.
        readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
        if (!readOnly_) {
            // The log's index is memory shared through a file, which a file server does not share between
            // machines: on a share the rollback journal, which needs none. Emptied rather than deleted after
            // each commit, and left so: a FUSE client hides a file deleted while its close is still on the
            // way, and the hidden copies stay on the server.
            network_ = isNetworkFolder(QFileInfo(path).absolutePath());
            execute(network_ ? QStringLiteral("PRAGMA journal_mode=TRUNCATE") : QStringLiteral("PRAGMA journal_mode=WAL"),
                    {});
            // The rollback journal writes nothing to a new file: a write makes its header, so that the
            // file is a database at once.
            if (create && network_) execute(QStringLiteral("PRAGMA user_version=0"), {});
            // Every commit is synced before it returns: a run goes on to the next address only once its
            // last result would survive a power cut, not only a crash of the program.
            execute(QStringLiteral("PRAGMA synchronous=FULL"), {});
            if (!network_) {
                folder_ = LogFolder::of(path);
                sqlite3_wal_hook(db_, &Session::committed, this);
            }
        }
    } catch (const Error& e) {
        finalizeAll();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (saysItself(e)) throw;
        throw Error(QStringLiteral("データベースを開けません: ") + path + QStringLiteral(" (") + e.message() + u')',
                    e.cause());
    }
    Live& l = live();
    std::lock_guard guard(l.lock);
    l.sessions.emplace(this, std::this_thread::get_id());
}

void Session::openEngine(const QByteArray& name, int flags) {
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? engineMessage(db_) : QString();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(QStringLiteral("データベースを開けません: ") + path_ + QStringLiteral(" (") + msg + u')');
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
}

void Session::openAlone() {
    // A file in WAL mode is read through an index (-shm) that the engine makes beside it; where none stands
    // and none can be made (read-only media, a folder this user may not write), the file is read as it
    // stands, nothing made or locked beside it. Its log cannot be read without the index: a file with one
    // would show without its last commits, so it is refused in words.
    const QFileInfo log(realPathOf(path_) + QStringLiteral("-wal"));  // the engine's, beside what a link leads to
    if (log.exists() && log.size() > 0)
        throw Error(QStringLiteral("'") + path_ +
                        QStringLiteral("'の横にある書き込みの記録 (") + log.fileName() +
                        QStringLiteral(") は、このフォルダに書き込めないため読めません。データベースを記録と一緒に"
                                       "書き込めるフォルダにコピーしてから開いてください"),
                    Error::Cause::ReadOnly);
    finalizeAll();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    tidyWal_ = false;
    openEngine(QUrl::fromLocalFile(QFileInfo(path_).absoluteFilePath()).toEncoded() + "?immutable=1",
               SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

Session::~Session() { shutdown(); }

void Session::shutdown() {
    {
        Live& l = live();
        std::lock_guard guard(l.lock);
        l.sessions.erase(this);
    }
    if (!db_) return;
    if (level > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    level = 0;
    finalizeAll();
    // What record sets still hold: a program ending under them (closeAll) never reads them again.
    while (sqlite3_stmt* held = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(held);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (folder_) {
        // The engine folds the log at the last connection's close only; the others here may stay open for
        // long. The last writer here to close waits for its folder's last fold and end.
        folder_->writerClosed();
        folder_.reset();
    }
    if (tidyWal_ && QFile::exists(path_ + QStringLiteral("-wal"))) removeWalFiles();
    tidyWal_ = false;
    guard_.reset();  // after every connection of ours to the file, the fold's included, is closed
}

void Session::removeWalFiles() const {
    // A reader of a WAL file makes its -wal and -shm files but may not remove them; the last writer to
    // close does, after a checkpoint that has nothing to copy, so the file itself is not written. When
    // another connection is still open, they stay for it.
    sqlite3* writer = nullptr;
    const QByteArray file = QFile::encodeName(path_);
    if (sqlite3_open_v2(file.constData(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_db_readonly(writer, "main") == 0)
        sqlite3_exec(writer, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

int Session::committed(void* self, sqlite3*, const char*, int logFrames) {
    auto* s = static_cast<Session*>(self);
    s->folder_->committed(logFrames);
    return SQLITE_OK;
}

bool Session::fold() { return foldLog(db_); }

void Session::checkGuard() const {
    if (guard_) guard_->checkStillHeld();
}

void Session::finalizeAll() {
    for (auto& list : idle_)
        for (sqlite3_stmt* s : list) sqlite3_finalize(s);
    idle_.clear();
}

qint64 Session::pragmaValue(const char* pragma) {
    sqlite3_stmt* stmt = prepare(QString::fromLatin1(pragma));
    const int rc = sqlite3_step(stmt);
    const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc);
    return value;
}

void Session::fail(int rc) const {
    // The user can act on these two: say why the write could not happen, the engine's words after.
    const QString engine = engineMessage(db_);
    switch (rc & 0xff) {
        case SQLITE_READONLY:
            throw Error(QStringLiteral("データベースは読み取り専用のため書き込めません (") + engine + u')',
                        Error::Cause::ReadOnly);
        case SQLITE_NOTADB:
            throw Error(engine, Error::Cause::NotADatabase);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw Error(QStringLiteral("データベースは他で使用中のため書き込めません (") + engine + u')',
                        Error::Cause::Locked);
        default:
            throw Error(engine);
    }
}

sqlite3_stmt* Session::prepare(const QString& engineSql) {
    // The engine stops at a NUL and at the end of the first statement; what follows would be dropped unseen.
    if (engineSql.contains(QChar(0))) throw Error(QStringLiteral("SQL 文に NUL 文字があります"));
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(db_, engineSql.utf16(), static_cast<int>(engineSql.size() * 2),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) fail(rc);
    if (!stmt) throw Error(QStringLiteral("空の SQL 文です"));
    const auto used = (static_cast<const char*>(tail) - reinterpret_cast<const char*>(engineSql.utf16())) / 2;
    if (used < engineSql.size() && !onlyBlanks(engineSql.mid(used))) {
        sqlite3_finalize(stmt);
        throw Error(QStringLiteral("一度に実行できる SQL 文は一つだけです"));
    }
    return stmt;
}

bool Session::onlyBlanks(const QString& rest) {
    // Semicolons, blanks and comments: preparing them yields no statement.
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare16_v3(db_, rest.utf16(), static_cast<int>(rest.size() * 2), 0, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK && !stmt;
}

void Session::bind(sqlite3_stmt* stmt, const Params& params) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        throw Error(QStringLiteral("パラメータの数が合いません (%1 / %2)").arg(params.size()).arg(expected));
    for (int i = 0; i < expected; ++i) {
        const QVariant& v = params[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::ULong:
                case QMetaType::ULongLong:
                    rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, at, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob64(stmt, at, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                             SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QDate:
                case QMetaType::QDateTime: {
                    const QString s = v.typeId() == QMetaType::QDate ? storedDate(v.toDate()) : storedDate(v.toDateTime());
                    rc = sqlite3_bind_text16(stmt, at, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QString: {
                    // The text stays in params until the statement is stepped and rebound.
                    const auto* s = static_cast<const QString*>(v.constData());
                    rc = sqlite3_bind_text16(stmt, at, s->utf16(), static_cast<int>(s->size() * 2), SQLITE_STATIC);
                    break;
                }
                default: {
                    const QString s = v.toString();
                    rc = sqlite3_bind_text16(stmt, at, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
                    break;
                }
            }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
}

sqlite3_stmt* Session::acquire(const QString& jetSql, const Params& params) {
    sqlite3_stmt* stmt = nullptr;
    auto it = idle_.find(jetSql);
    if (it != idle_.end() && !it->empty()) {
        stmt = it->back();
        it->pop_back();
    } else {
        const QStringList engine = jet::translate(jetSql);
        if (engine.size() != 1) throw Error(QStringLiteral("この文は一つの文として実行できません"));
        stmt = prepare(engine.front());
    }
    try {
        bind(stmt, params);
    } catch (...) {
        release(jetSql, stmt);
        throw;
    }
    return stmt;
}

void Session::release(const QString& jetSql, sqlite3_stmt* stmt) {
    if (!db_) return;  // closed under its record sets: the statement went with it
    // No need to clear the bindings: every use binds all of them again.
    sqlite3_reset(stmt);
    auto it = idle_.find(jetSql);
    if (it == idle_.end()) {
        if (idle_.size() >= kMaxCachedTexts || !jet::isCacheable(jetSql)) {
            sqlite3_finalize(stmt);
            return;
        }
        it = idle_.insert(jetSql, {});
    }
    it->push_back(stmt);
}

bool Session::step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
}

int Session::execute(const QString& jetSql, const Params& params) {
    if (!idle_.contains(jetSql) && !jet::isCacheable(jetSql)) {
        // Definitions: one or more engine statements, nothing bound, nothing kept.
        if (!params.isEmpty()) throw Error(QStringLiteral("定義文にはパラメータを使えません"));
        if (level == 0) checkGuard();
        for (const QString& s : jet::translate(jetSql)) {
            sqlite3_stmt* stmt = prepare(s);
            int rc = sqlite3_step(stmt);
            while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) fail(rc);
        }
        return 0;
    }
    sqlite3_stmt* stmt = acquire(jetSql, params);
    try {
        // A write outside a transaction is one of its own (beginTrans looks for the others).
        if (level == 0 && !sqlite3_stmt_readonly(stmt)) checkGuard();
        while (step(stmt)) {
        }
    } catch (...) {
        release(jetSql, stmt);
        throw;
    }
    release(jetSql, stmt);
    return sqlite3_changes(db_);
}

}  // namespace db::detail
