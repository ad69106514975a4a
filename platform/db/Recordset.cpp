/*
 * Wraps one statement borrowed from a Session: the constructor acquires, binds and steps it to the
 * first row, moveNext steps on, and close hands it back to the session for reuse under its SQL
 * text. Every column reader goes through check, so it throws without a current row. value maps the
 * engine's storage types to QVariant, turning integers of YESNO columns into bool.
 */
#include "platform/db/Recordset.h"

#include "platform/db/Error.h"
#include "platform/db/Session.h"

#include <sqlite3.h>

namespace db {

Recordset::Recordset(std::shared_ptr<detail::Session> session, QString sql, Params params)
    : session_(std::move(session)), sql_(std::move(sql)), params_(std::move(params)) {
    stmt_ = session_->acquire(sql_, params_);
    // A throwing first step must hand the acquired statement back here, since no destructor runs
    // for an object whose constructor throws.
    try {
        eof_ = !session_->step(stmt_);
    } catch (...) {
        close();
        throw;
    }
}

Recordset::~Recordset() { close(); }

Recordset::Recordset(Recordset&& other) noexcept
    : session_(std::move(other.session_)),
      sql_(std::move(other.sql_)),
      params_(std::move(other.params_)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      eof_(std::exchange(other.eof_, true)),
      decl_(std::move(other.decl_)) {}

Recordset& Recordset::operator=(Recordset&& other) noexcept {
    if (this != &other) {
        close();
        session_ = std::move(other.session_);
        sql_ = std::move(other.sql_);
        params_ = std::move(other.params_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        eof_ = std::exchange(other.eof_, true);
        decl_ = std::move(other.decl_);
    }
    return *this;
}

void Recordset::close() {
    // Released before the session is dropped, since the session keeps the statement for reuse.
    // After close, fieldCount is 0 and every reader throws.
    if (stmt_) session_->release(sql_, stmt_);
    stmt_ = nullptr;
    eof_ = true;
    decl_.clear();
    session_.reset();
}

void Recordset::moveNext() {
    if (!stmt_ || eof_) throw Error(QStringLiteral("レコードがありません"));
    eof_ = !session_->step(stmt_);
}

int Recordset::fieldCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

QString Recordset::fieldName(int i) const {
    if (!stmt_ || i < 0 || i >= fieldCount()) return {};
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

int Recordset::fieldIndex(const QString& name) const {
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void Recordset::check(int i) const {
    if (!stmt_ || eof_) throw Error(QStringLiteral("レコードがありません"));
    if (i < 0 || i >= fieldCount()) throw Error(QStringLiteral("項目がありません: %1").arg(i));
}

bool Recordset::isYesNo(int i) const {
    // The declared type is the statement's, the same on every row: looked up once per column.
    if (decl_.empty()) decl_.assign(static_cast<size_t>(fieldCount()), Decl::Unknown);
    // Only value calls this, after check, so i is within the column count the vector was sized to.
    Decl& d = decl_[static_cast<size_t>(i)];
    if (d == Decl::Unknown) {
        const char* decl = sqlite3_column_decltype(stmt_, i);
        // Only the first five letters are compared, case-insensitively, so any declared type
        // beginning with YESNO counts.
        d = decl && qstrnicmp(decl, "YESNO", 5) == 0 ? Decl::YesNo : Decl::Other;
    }
    return d == Decl::YesNo;
}

qint64 Recordset::integer(int i) const {
    check(i);
    return sqlite3_column_int64(stmt_, i);
}

QByteArrayView Recordset::storedText(int i) const {
    check(i);
    // Bytes are read only for text, so this call never converts a number to text.
    if (sqlite3_column_type(stmt_, i) != SQLITE_TEXT) return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return {data, sqlite3_column_bytes(stmt_, i)};
}

Recordset::Stored Recordset::storedType(int i) const {
    check(i);
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_NULL: return Stored::Null;
        case SQLITE_INTEGER: return Stored::Integer;
        case SQLITE_FLOAT: return Stored::Real;
        case SQLITE_BLOB: return Stored::Blob;
        default: return Stored::Text;
    }
}

double Recordset::real(int i) const {
    check(i);
    return sqlite3_column_double(stmt_, i);
}

QByteArrayView Recordset::storedBytes(int i) const {
    check(i);
    const int type = sqlite3_column_type(stmt_, i);
    // Text comes back as its stored UTF-8 bytes; Null, integers and reals give a null view.
    if (type == SQLITE_TEXT) return storedText(i);
    if (type != SQLITE_BLOB) return {};
    return {static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i)};
}

QVariant Recordset::value(int i) const {
    check(i);
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(stmt_, i);
            if (isYesNo(i)) return QVariant(v != 0);
            // For example 42 becomes an int, while 3000000000 is beyond int and stays a qlonglong.
            if (v >= INT32_MIN && v <= INT32_MAX) return QVariant(static_cast<int>(v));
            return QVariant(static_cast<qlonglong>(v));
        }
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, i)));
        }
        default: {
            const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, i));
            // The UTF-16 byte count is halved to a count of code units.
            return QVariant(QString::fromUtf16(data, sqlite3_column_bytes16(stmt_, i) / 2));
        }
    }
}

QVariant Recordset::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw Error(QStringLiteral("項目がありません: ") + name);
    return value(i);
}

QString Recordset::text(const QString& name) const {
    const int i = fieldIndex(name);
    // Unlike value(name), an unknown name or a finished record set gives empty text rather than an
    // error.
    if (i < 0 || !stmt_ || eof_) return {};
    return valueText(value(i));
}

qint64 Recordset::count() const {
    if (!session_) throw Error(QStringLiteral("レコードセットが開かれていません"));
    // The query becomes a subquery, so SELECT a FROM t runs as SELECT COUNT(*) FROM (SELECT a FROM
    // t). It runs as a second record set on the same session with the same parameters.
    Recordset rs(session_, QStringLiteral("SELECT COUNT(*) FROM (") + sql_ + u')', params_);
    return rs.value(0).toLongLong();
}

QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
            // Fifteen significant digits, so 0.1 shows as 0.1 rather than its full binary
            // expansion.
            return QString::number(v.toDouble(), 'g', 15);
        default:
            return v.toString();
    }
}

}  // namespace db
