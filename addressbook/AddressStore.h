#pragma once

#include "addressbook/NewAddressWriter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// The write path for single addresses: ADDRESS and ADDRESS_INFO together, each change in one transaction.
namespace addressstore {

// One field's entry as the entry window holds it.
struct FieldValue {
    QString fieldId;
    QString attr;  // 'T', 'N', 'D', 'B', 'M'
    QString text;  // the typed text (text, number, date and memo fields)
    bool checked = false;  // yes/no fields
};

// A new address: ADDRESS with the given values and its ADDRESS_INFO (MARK false, CREATE_DATE today),
// through NewAddressWriter.
// Throws db::Error for a value that does not convert or fit; nothing is then written.
void add(db::Connection& c, int addressNo, const QList<FieldValue>& values);
// Writes the values into an existing address (found by its number). Same failure rule.
void update(db::Connection& c, int addressNo, const QList<FieldValue>& values);
// The columns' values into the address's ADDRESS row, in one statement inside the caller's transaction
// (a column named twice takes the later value); nothing for no values.
void writeColumns(db::Connection& c, int addressNo, const std::vector<NewAddressWriter::Value>& values);
// Deletes an address's ADDRESS_INFO and ADDRESS rows.
void remove(db::Connection& c, int addressNo);
// The same inside a transaction the caller holds, without one of its own: for many addresses at once.
void removeWithin(db::Connection& c, int addressNo);

// Reads typed dates and numbers: dates as 2004/09/08, 2004/9/8 or 2004-09-08 (a time may follow),
// numbers as plain decimals (a sign, digits, one point, an exponent). Invalid when they are neither.
QVariant dateOf(const QString& text);
QVariant numberOf(const QString& text);

// dateOf's reading as its parts (the time 00:00 when none was typed), without making a local date-time:
// that costs a time-zone look-up, which an import of a million dates cannot afford.
struct TypedDate {
    QDate date;
    QTime time;
};
std::optional<TypedDate> typedDate(QStringView text);
// The date as the book stores it: "yyyy/MM/dd", with " HH:mm:ss" unless the time is 00:00.
QString storedText(const TypedDate& d);

}  // namespace addressstore
