#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Comma-separated text as RFC 4180 writes it, which readTextFile (and LibreOffice, Excel) reads back to
// the same values.
namespace sources {

// Appends one field: a value holding a comma, a double quote, CR or LF between double quotes with each
// of its quotes doubled; any other value as it is (an empty value as nothing).
void appendCsvField(QString& out, QStringView value);
// The same for UTF-8 text (whose multibyte characters hold none of those four bytes).
void appendCsvField(QByteArray& out, QByteArrayView value);

// Appends one record, its fields joined by "," (no line end). A record of one empty field is written as
// "" so that it stays a record: a reader skips an empty line.
void appendCsvRecord(QString& out, const QStringList& fields);
QString csvRecord(const QStringList& fields);

}  // namespace sources
