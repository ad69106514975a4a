#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {

using Params = QVariantList;

namespace detail {
class Session;
}

// A forward-only, read-only record set. Values: Null is an invalid QVariant; LONG reads as int,
// DOUBLE as double, YESNO as bool, DATE and text as QString (dates in their stored text form).
class Recordset {
public:
    Recordset() = default;
    ~Recordset();
    Recordset(Recordset&& other) noexcept;
    Recordset& operator=(Recordset&& other) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool isOpen() const { return stmt_ != nullptr; }
    bool eof() const { return eof_; }
    void moveNext();
    void close();

    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
    QVariant value(int i) const;
    QVariant value(const QString& name) const;  // throws db::Error for an unknown name
    // A whole number read as stored, without a QVariant: for reading long lists of numbers. Null reads
    // as 0; a text or real value as the engine converts it.
    qint64 integer(int i) const;
    // A text value as stored (UTF-8), without a QVariant or a conversion, valid until the next row: for
    // writing long lists of text. A null view when the value is not text (Null, a number, a blob).
    QByteArrayView storedText(int i) const;
    // How a value is stored, and a real number or the bytes of a text or blob as stored (valid until the next
    // row), without a QVariant: for ordering long lists of values as the engine does.
    enum class Stored : unsigned char { Null, Integer, Real, Text, Blob };
    Stored storedType(int i) const;
    double real(int i) const;
    QByteArrayView storedBytes(int i) const;
    // The value as text: "" for Null, an unknown name or no current row.
    QString text(const QString& name) const;

    // Rows the whole query yields (counted by the engine, the position is kept).
    qint64 count() const;

private:
    friend class Connection;
    Recordset(std::shared_ptr<detail::Session> session, QString sql, Params params);

    void check(int i) const;
    bool isYesNo(int i) const;

    std::shared_ptr<detail::Session> session_;
    QString sql_;
    Params params_;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
    // Per column: whether it is declared YESNO, looked up on its first integer value.
    enum class Decl : unsigned char { Unknown, YesNo, Other };
    mutable std::vector<Decl> decl_;
};

// The text of one value, as the system shows stored values.
QString valueText(const QVariant& v);

}  // namespace db
