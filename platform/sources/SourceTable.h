#pragma once

#include "platform/sources/TextRecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace sources {

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with exactly one value per field.
// A workbook's values are kept as they are; a text file's are read from the file record by record
// (TextRecords), so that a large file costs little memory.
struct Table {
    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    QStringList fieldNames;   // never empty
    std::vector<QVariant> values;  // workbooks: row-major, fieldNames.size() per record; Null is invalid
    std::shared_ptr<const TextRecords> text;  // text files

    qsizetype fieldCount() const { return fieldNames.size(); }
    qsizetype recordCount() const {
        if (fieldNames.isEmpty()) return 0;
        return text ? qsizetype(text->count()) : qsizetype(values.size()) / fieldNames.size();
    }
    QVariant value(qsizetype record, qsizetype field) const {
        if (text) return text->value(record, int(field));
        return values[size_t(record * fieldNames.size() + field)];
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
