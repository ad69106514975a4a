#pragma once

#include <QDateTime>
#include <QString>

// How a Jet DATE value is stored: "yyyy/MM/dd" for a time of 00:00:00, else "yyyy/MM/dd HH:mm:ss".
// Both forms compare and sort as the dates they stand for, and a date-only text written by the
// system is already a stored value.
namespace db {

QString storedDate(const QDateTime& dt);
QString storedDate(QDate d);

// Reads a stored value (or either fixed text form) back; invalid for anything else.
QDateTime readStoredDate(const QString& s);

}  // namespace db
