#pragma once

#include <QList>
#include <QString>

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

// A new address: ADDRESS_INFO (MARK false, CREATE_DATE today) and ADDRESS with the given values.
// Throws db::Error for a value that does not convert or fit; nothing is then written.
void add(db::Connection& c, int addressNo, const QList<FieldValue>& values);
// Writes the values into an existing address (found by its number). Same failure rule.
void update(db::Connection& c, int addressNo, const QList<FieldValue>& values);
// Deletes an address's ADDRESS_INFO and ADDRESS rows.
void remove(db::Connection& c, int addressNo);
// The same inside a transaction the caller holds, without one of its own: for many addresses at once.
void removeWithin(db::Connection& c, int addressNo);

// Reads typed dates and numbers: dates as 2004/09/08, 2004/9/8 or 2004-09-08 (a time may follow),
// numbers as plain decimals (a sign, digits, one point, an exponent). Invalid when they are neither.
QVariant dateOf(const QString& text);
QVariant numberOf(const QString& text);

}  // namespace addressstore
