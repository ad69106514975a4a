#include "platform/db/Connection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/Session.h"

#include <sqlite3.h>

namespace db {

Connection::Connection() = default;
Connection::Connection(const QString& connectionString, Access access) { open(connectionString, access); }
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::open(const QString& connectionString, Access access) {
    const ConnectionString cs = ConnectionString::parse(connectionString);
    // The database password travels in the text for the other libraries; these files carry none.
    session_ = std::make_shared<detail::Session>(cs.dataSource(), access);
}

void Connection::close() {
    if (session_ && session_->level > 0) {
        // Open record sets may keep the handle alive; the transaction ends with the connection all the same.
        try {
            session_->execute(QStringLiteral("ROLLBACK"), {});
        } catch (const Error&) {
        }
        session_->level = 0;
    }
    session_.reset();
}

bool Connection::isOpen() const { return session_ && session_->handle(); }

bool Connection::isReadOnly() const { return session_ && session_->readOnly(); }

QString Connection::dataSource() const { return session_ ? session_->path() : QString(); }

void Connection::setBusyTimeout(int ms) { sqlite3_busy_timeout(session()->handle(), ms); }

std::shared_ptr<detail::Session> Connection::session() const {
    if (!session_ || !session_->handle()) throw Error(QStringLiteral("接続が開かれていません"));
    return session_;
}

int Connection::execute(const QString& sql, const Params& params) { return session()->execute(sql, params); }

Recordset Connection::query(const QString& sql, const Params& params) { return Recordset(session(), sql, params); }

QVariant Connection::scalar(const QString& sql, const Params& params) {
    Recordset rs = query(sql, params);
    return rs.eof() ? QVariant() : rs.value(0);
}

QString Connection::columnCollation(const QString& table, const QString& column) {
    sqlite3* handle = session()->handle();
    // A statement on the schema reads it again when another connection changed it; the look-up alone does not.
    sqlite3_exec(handle, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(handle, "main", table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !collation)
        return {};
    return QString::fromUtf8(collation).toUpper();
}

void Connection::beginTrans() {
    auto s = session();
    // BEGIN IMMEDIATE is a write of its own: the statement looks at the guard once, as every write outside a
    // transaction does.
    s->execute(s->level == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT lm_%1").arg(s->level), {});
    ++s->level;
}

void Connection::commitTrans() {
    auto s = session();
    if (s->level == 0) throw Error(QStringLiteral("トランザクションが開始されていません"));
    if (transactionLost()) {
        s->level = 0;
        throw Error(QStringLiteral("トランザクションはデータベースによって取り消されました"));
    }
    if (s->level == 1) {
        // Another machine's user may have removed the guard since the transaction began (a long import): then
        // nothing of it may reach the book, which that machine may be writing now.
        try {
            s->checkGuard();
        } catch (const Error&) {
            try {
                rollbackTrans();
            } catch (const Error&) {  // the connection rolls back on release all the same
                s->level = 0;
            }
            throw;
        }
    }
    s->execute(s->level == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE lm_%1").arg(s->level - 1), {});
    --s->level;
}

void Connection::rollbackTrans() {
    auto s = session();
    if (s->level == 0) throw Error(QStringLiteral("トランザクションが開始されていません"));
    if (transactionLost()) {  // nothing left to roll back
        s->level = 0;
        return;
    }
    if (s->level == 1) {
        s->execute(QStringLiteral("ROLLBACK"), {});
    } else {
        const QString name = QStringLiteral("lm_%1").arg(s->level - 1);
        s->execute(QStringLiteral("ROLLBACK TO ") + name, {});
        s->execute(QStringLiteral("RELEASE ") + name, {});
    }
    --s->level;
}

void closeAll() { detail::Session::closeAllOfThisThread(); }

int Connection::transactionLevel() const { return session_ ? session_->level : 0; }

bool Connection::transactionLost() const {
    return session_ && session_->level > 0 && sqlite3_get_autocommit(session_->handle()) != 0;
}

}  // namespace db
