#pragma once

#include <QString>
#include <QVariant>

namespace sources::biff {

// What a cell's number format makes of its number: a number, or a date, a date with a time, or a time.
enum class DateKind { None, Date, DateTime, Time };

// The kind of a number format code ("yyyy/mm/dd", "h:mm", "0.00"…), read from its first section.
DateKind dateKindOfCode(const QString& code);

// The kind of one of the formats every workbook has without writing them down (their numbers below 164).
DateKind dateKindOfBuiltIn(int index);

// A cell's number as its kind makes it: a QDate, a QDateTime, a QTime, or the double itself. Workbooks
// count days from 1900 (with Excel's 29 February 1900) or, when from1904, from 1904.
QVariant dateValue(double serial, DateKind kind, bool from1904);

}  // namespace sources::biff
