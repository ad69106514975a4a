#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace sources {

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with one value per field. A
// record stores only what its file holds: fields past a short line's end and cells a sheet does not
// hold are Null without costing anything, so a table costs about what its file does. A workbook's
// values are kept as they are; a text file's stay in its decoded text, each value a slice of it.
struct Table {
    // A text value: a slice of `text` (start >= 0) or of `unquoted` (start < 0: at -start - 1), which
    // holds the values that needed their doubled quotes taken out. length < 0: Null.
    struct Cell {
        qsizetype start = 0;
        qsizetype length = -1;
    };
    static quint64 cellKey(quint32 row, quint32 column) { return (quint64(row) << 16) | column; }

    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    QStringList fieldNames;   // never empty
    // Workbooks: the cells the sheet holds by cellKey(row, column), and the sheet row of each record.
    QHash<quint64, QVariant> sheetCells;
    std::vector<quint32> sheetRows;
    // Text files: the values of every line in turn (no more than fieldNames.size() each), and where
    // each record's values end in `cells`.
    QString text, unquoted;
    std::vector<Cell> cells;
    std::vector<qsizetype> recordEnds;

    qsizetype fieldCount() const { return fieldNames.size(); }
    qsizetype recordCount() const { return qsizetype(sheetRows.empty() ? recordEnds.size() : sheetRows.size()); }
    QVariant value(qsizetype record, qsizetype field) const {
        if (!sheetRows.empty()) return sheetCells.value(cellKey(sheetRows[size_t(record)], quint32(field)));
        const qsizetype begin = record == 0 ? 0 : recordEnds[size_t(record - 1)];
        if (begin + field >= recordEnds[size_t(record)]) return {};  // past a short line's end
        const Cell& c = cells[size_t(begin + field)];
        if (c.length < 0) return {};
        return c.start >= 0 ? QString(text.constData() + c.start, c.length)
                            : QString(unquoted.constData() + (-c.start - 1), c.length);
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
