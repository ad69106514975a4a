#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The system's fixed date texts: "yyyy/MM/dd" and "yyyy/MM/dd HH:mm:ss", whatever the locale.
namespace text {

QString dateText(QDate d);
QString dateTimeText(const QDateTime& dt);

// Strict readers: only the exact forms above, zero-padded, and only real dates and times.
// Anything else gives an invalid value.
QDate parseDateText(const QString& s);
QDateTime parseDateTimeText(const QString& s);

}  // namespace text
