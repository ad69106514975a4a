#pragma once

#include "platform/sources/TextRecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sources {

// A cell a worksheet holds: its place as Table::cellKey(row, column), and the order it came in the sheet's
// records (a later record for the same cell replaces an earlier one).
struct SheetCell {
    quint32 key = 0;
    quint32 order = 0;
    QVariant value;
};

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with one value per field. A
// record costs only what its file holds: fields past a short line's end and cells a sheet does not hold
// are Null without costing anything. A workbook's values are kept as they are; a text file's are read
// from the file record by record (TextRecords), so that a large file costs little memory.
struct Table {
    static quint32 cellKey(quint32 row, quint32 column) { return (row << 16) | column; }

    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    // Workbooks: the cells the sheet holds that are not Null, in row and column order (the first row's,
    // the field names, first), and where each record's row begins among them (past the end for a record
    // holding nothing). A record's cells are found by index, not looked up one by one: a full row holds
    // field f at its start + f. The fields are the columns up to the last that holds a cell.
    std::vector<SheetCell> sheetCells;
    std::vector<quint32> sheetRecords;
    qsizetype sheetFields = 1;
    std::shared_ptr<const TextRecords> text;  // text files; its first line names the fields

    // Never 0. A field's name is made when asked for, so fields without a name cost nothing.
    qsizetype fieldCount() const { return text ? std::max<qsizetype>(text->names().size(), 1) : sheetFields; }
    // The name as written (a number as its text), or F<position> for a column without one.
    QString fieldName(qsizetype field) const;
    QStringList fieldNames() const;  // every field's
    qsizetype recordCount() const { return text ? qsizetype(text->count()) : qsizetype(sheetRecords.size()); }
    QVariant value(qsizetype record, qsizetype field) const {
        if (text) return text->value(record, int(field));
        const size_t first = sheetRecords[size_t(record)];
        if (first >= sheetCells.size()) return {};
        const quint32 key = (sheetCells[first].key & 0xFFFF0000u) | quint32(field);
        // The row's cells have distinct columns in order, so the field's cell is no further than first + field.
        const size_t last = std::min(first + size_t(field), sheetCells.size() - 1);
        if (sheetCells[last].key == key) return sheetCells[last].value;
        const auto end = sheetCells.begin() + qsizetype(last) + 1;
        const auto it = std::lower_bound(sheetCells.begin() + qsizetype(first), end, key,
                                         [](const SheetCell& c, quint32 k) { return c.key < k; });
        return it != end && it->key == key ? it->value : QVariant();
    }
    // The value as valueText shows it, written into `into` (a text file's straight from its bytes).
    void readText(qsizetype record, qsizetype field, QString& into) const;
    // How many of the record's first fields may hold a value: its line's values, or its row up to its
    // last cell. The fields after them are Null.
    qsizetype heldFields(qsizetype record) const {
        if (text) return text->heldFields(record);
        const size_t first = sheetRecords[size_t(record)];
        const size_t end = size_t(record) + 1 < sheetRecords.size() ? sheetRecords[size_t(record) + 1] : sheetCells.size();
        return first < end ? qsizetype(sheetCells[end - 1].key & 0xFFFFu) + 1 : 0;
    }
};

// A source that cannot be read. The message names the file; the reason says what is wrong with it, for
// the caller to put in its own words; detail() holds the system's words for a failed read.
class SourceError : public std::runtime_error {
public:
    enum class Reason {
        Missing,       // no such file, or not a regular file
        NoPermission,  // the file's mode (or a folder's) keeps it from being read
        Unreadable,    // any other failure to open or read it (detail() says which)
        UnknownKind,   // the name says neither .xls, .csv nor .txt
        NotCp932,      // a text file whose bytes are not CP932 throughout (UTF-8 with Japanese text, …)
        Damaged,       // not a workbook, a broken one, or a text file with an unclosed quote
        Encrypted,     // a workbook protected by a password
        TooLarge,      // more than the memory this process can have holds
        Changed,       // a text file changed (in place, or its path another file) while it was read
    };
    SourceError(Reason reason, const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), reason_(reason), message_(message), detail_(detail) {}
    Reason reason() const { return reason_; }
    const QString& message() const { return message_; }
    const QString& detail() const { return detail_; }

private:
    Reason reason_;
    QString message_;
    QString detail_;
};

// A value as text, as a preview or a heading shows it: numbers without a needless fraction (15
// significant digits), dates "yyyy/MM/dd" (with " H:mm:ss" when there is a time), Booleans
// "True"/"False", Null "".
QString valueText(const QVariant& value);

inline void Table::readText(qsizetype record, qsizetype field, QString& into) const {
    if (text)
        text->readText(record, int(field), into);
    else
        into = valueText(value(record, field));
}

}  // namespace sources
