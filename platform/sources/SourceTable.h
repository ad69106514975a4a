#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace sources {

// One table of a source: a text file, or one worksheet of a workbook. The first row of the file or
// sheet gives the field names; the records follow in file order, each with exactly one value per field.
struct Table {
    QString name;             // "list#csv" for list.csv, "Sheet1$" for a worksheet
    QStringList fieldNames;   // never empty
    std::vector<QVariant> values;  // row-major, fieldNames.size() per record; Null is an invalid QVariant

    qsizetype fieldCount() const { return fieldNames.size(); }
    qsizetype recordCount() const { return fieldNames.isEmpty() ? 0 : qsizetype(values.size()) / fieldNames.size(); }
    const QVariant& value(qsizetype record, qsizetype field) const {
        return values[size_t(record * fieldNames.size() + field)];
    }
};

// A source that cannot be read. The message names the file; the reason says what is wrong with it.
class SourceError : public std::runtime_error {
public:
    enum class Reason {
        Missing,      // no such file, or not a regular file
        Unreadable,   // no permission, a read error
        UnknownKind,  // the name says neither .xls, .csv nor .txt
        NotCp932,     // a text file whose bytes are not CP932 throughout (UTF-8 with Japanese text, …)
        Damaged,      // not a workbook, a broken one, or a text file with an unclosed quote
        Encrypted,    // a workbook protected by a password
    };
    SourceError(Reason reason, const QString& message)
        : std::runtime_error(message.toStdString()), reason_(reason), message_(message) {}
    Reason reason() const { return reason_; }
    const QString& message() const { return message_; }

private:
    Reason reason_;
    QString message_;
};

// A value as text, as a preview or a heading shows it: numbers without a needless fraction (15
// significant digits), dates "yyyy/MM/dd" (with " H:mm:ss" when there is a time), Booleans
// "True"/"False", Null "".
QString valueText(const QVariant& value);

}  // namespace sources
