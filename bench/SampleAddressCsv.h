#pragma once

// The address list of the transfer benchmarks: a book of twelve fields (nine text, a date, a number, a
// memo) and CP932 CSV lists of it.
#include "addressbook/TableBuilder.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace addresslist {

// NAME1 NAME2 KANA1 KANA2 ZIP ADDR TEL MAIL1 BIRTH AGE COMPANY NOTE, in the lists' column order.
const QStringList& fieldIds();
QList<FieldGridRow> fields();

// Rows first .. first + count - 1 with the column names first, CR LF: names, kana, postcodes and phone
// numbers with leading zeros, an address with a comma in quotes, a mail address, a date, a number, a
// company now and then, a quoted note with a doubled quote now and then. `variant` changes the names,
// the floor and the age (a merge list of the same addresses). False when it cannot be written.
bool writeCsv(const QString& path, int first, int count, int variant);

}  // namespace addresslist
