/*
 * Converts dates to and from their stored text: a midnight time is written date-only, and a text
 * of exactly 10 characters is read back as that date at 00:00.
 */
#include "platform/db/DateValue.h"

#include "platform/text/DateText.h"

namespace db {

QString storedDate(const QDateTime& dt) {
    if (dt.time() == QTime(0, 0)) return text::dateText(dt.date());
    return text::dateTimeText(dt);
}

QString storedDate(QDate d) { return text::dateText(d); }

QDateTime readStoredDate(const QString& s) {
    if (s.size() == 10) {
        const QDate d = text::parseDateText(s);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    return text::parseDateTimeText(s);
}

}  // namespace db
