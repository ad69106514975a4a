#pragma once

#include "platform/sources/TextRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace sources {

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with one value per field. A
// record costs only what its file holds: fields past a short line's end and cells a sheet does not hold
// are Null without costing anything. A workbook's values are kept as they are; a text file's are read
// from the file record by record (TextRecords), so that a large file costs little memory.
struct Table {
    static quint64 cellKey(quint32 row, quint32 column) { return (quint64(row) << 16) | column; }

    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    QStringList fieldNames;   // never empty
    // Workbooks: the cells the sheet holds by cellKey(row, column), and the sheet row of each record.
    QHash<quint64, QVariant> sheetCells;
    std::vector<quint32> sheetRows;
    std::shared_ptr<const TextRecords> text;  // text files

    qsizetype fieldCount() const { return fieldNames.size(); }
    qsizetype recordCount() const { return text ? qsizetype(text->count()) : qsizetype(sheetRows.size()); }
    QVariant value(qsizetype record, qsizetype field) const {
        if (text) return text->value(record, int(field));
        return sheetCells.value(cellKey(sheetRows[size_t(record)], quint32(field)));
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

}  // namespace sources
