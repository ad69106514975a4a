#pragma once

// The sqlite3 C API as the benchmarks' "raw" side uses it: owned handles, failures as exceptions,
// and a connection opened with the settings the layer uses.
#include <sqlite3.h>

#include <QFile>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

namespace rawsqlite {

struct CloseDb {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

[[noreturn]] inline void engineFail(sqlite3* d, const char* what) {
    throw std::runtime_error(std::string("raw: ") + what + ": " + sqlite3_errmsg(d));
}

inline void exec(sqlite3* d, const char* sql) {
    if (sqlite3_exec(d, sql, nullptr, nullptr, nullptr) != SQLITE_OK) engineFail(d, sql);
}

inline Stmt prepare(sqlite3* d, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d, utf8.constData(), static_cast<int>(utf8.size()), &s, nullptr) != SQLITE_OK)
        engineFail(d, "prepare");
    return Stmt(s);
}

// Runs a statement that returns no rows and makes it ready for the next binding.
inline void step(sqlite3* d, sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) engineFail(d, "step");
    sqlite3_reset(s);
}

// Opens an existing file with what the layer sets on open.
inline DbHandle open(const QString& path) {
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(opened);
    if (rc != SQLITE_OK) engineFail(db.get(), "open");
    exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000");
    return db;
}

}  // namespace rawsqlite
