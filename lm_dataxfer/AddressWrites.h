#pragma once

#include "addressbook/NewAddressWriter.h"
#include "lm_dataxfer/MappingData.h"
#include "lm_dataxfer/ValueConversion.h"

#include <QVariant>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace xfer {

// Writes held records into the book by the mapping: a new address (its ADDRESS row with the mapped
// fields and its ADDRESS_INFO row, through addressbook's one writer of new addresses), or the fields of a
// matched address by each row's set method, in one UPDATE. Every
// value is bound; field ids are used only when they are fields of the book. A record is written whole
// or not at all: every piece is converted before anything is written, and its statements run inside a
// savepoint of the caller's transaction.
class AddressWriter {
public:
    enum class Result {
        Written,
        Nothing,   // every piece was left out (insert): nothing to write
        Rejected,  // a piece failed its field's test, or names no field of the book: nothing written
        Refused,   // the book refused a statement: nothing of the record written
    };

    // mapping: the mapping grid; fields: the field list (id, size, ATTR). Reads the book's field ids.
    AddressWriter(db::Connection& c, const std::vector<MappingRow>& mapping, const std::vector<FieldRow>& fields);

    // A new address numbered addressNo; valueOf(i): the record's value of source column i (0-based),
    // for every mapped row, key rows included.
    Result insertAddress(int addressNo, const std::vector<QString>& valueOfColumn);
    // Writes the non-key mapped rows into the address: overwrite (method 2), or set only where the
    // address's field is empty or blank (method 1); then its ADDRESS_INFO.UPDATE_DATE.
    Result mergeAddress(int addressNo, const std::vector<QString>& valueOfColumn);

    // The manual screens' forms of the two writes. A text piece of nothing but blanks and single quotes
    // is left out, in an add only for a row of one field (a row of several keeps it). An add writes the
    // address even when every piece was left out: it then holds only its number.
    Result addAddress(int addressNo, const std::vector<QString>& valueOfColumn);
    // Only the non-key rows that overwrite (method 2) are written, without reading the address; no
    // UPDATE_DATE. written: each field written with the piece as the record gave it.
    Result overwriteAddress(int addressNo, const std::vector<QString>& valueOfColumn, std::vector<FieldPiece>* written);
    // Whether every piece of the record passes its field's test (nothing is written).
    bool passes(const std::vector<QString>& valueOfColumn) const;

    // The engine's reason for the last refused statement.
    const QString& lastError() const { return lastError_; }
    // The values the last write stored cut to their field's size (0 unless it wrote).
    int lastCuts() const { return lastCuts_; }

private:
    struct FieldType {
        QString attr;
        int size = 2000;
    };
    // A mapping row as the writes read it, taken apart once.
    struct RowPlan {
        bool mapped = false;
        bool key = false;
        int method = 0;
        QStringList ids;
        std::vector<std::optional<FieldType>> types;  // per id; none for no field of the book
        std::vector<QString> columns;                 // per id, quoted
    };
    struct Assignment {
        QString column;  // quoted
        QVariant value;
        int method = 0;
        FieldPiece piece;
        bool cut = false;
    };
    enum class Rule { Run, ManualAdd, ManualMerge };
    // False when a piece fails or names no field.
    bool assignments(const std::vector<QString>& valueOfColumn, WriteKind kind, Rule rule,
                     std::vector<Assignment>& out) const;
    bool runWithin(const std::function<void()>& statements);
    Result insert(int addressNo, const std::vector<Assignment>& set);

    db::Connection& c_;
    std::vector<RowPlan> rows_;
    addressstore::NewAddressWriter newAddresses_;
    addressstore::Today today_;
    std::vector<Assignment> set_;  // the record being written, kept for its capacity
    std::vector<addressstore::NewAddressWriter::Value> values_;
    QString sql_;
    QVariantList params_;
    QString lastError_;
    int lastCuts_ = 0;
};

// The last ADDRESS_NO given (SEQNO.ADDRESS); a book without its SEQNO row gets one, every counter 0.
qint64 readAddressCounter(db::Connection& c);

}  // namespace xfer
