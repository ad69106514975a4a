#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace sources {

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with exactly one value per field.
// A workbook's values are kept as they are; a text file's stay in its decoded text, each value a slice
// of it, so that a large file costs little more than its text.
struct Table {
    // A text value: a slice of `text` (start >= 0) or of `unquoted` (start < 0: at -start - 1), which
    // holds the values that needed their doubled quotes taken out. length < 0: Null.
    struct Cell {
        qsizetype start = 0;
        qsizetype length = -1;
    };

    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    QStringList fieldNames;   // never empty
    std::vector<QVariant> values;  // workbooks: row-major, fieldNames.size() per record; Null is invalid
    QString text, unquoted;   // text files
    std::vector<Cell> cells;  // text files: row-major as values

    qsizetype fieldCount() const { return fieldNames.size(); }
    qsizetype recordCount() const {
        if (fieldNames.isEmpty()) return 0;
        return qsizetype(cells.empty() ? values.size() : cells.size()) / fieldNames.size();
    }
    QVariant value(qsizetype record, qsizetype field) const {
        const size_t at = size_t(record * fieldNames.size() + field);
        if (cells.empty()) return values[at];
        const Cell& c = cells[at];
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
