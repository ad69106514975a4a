#include "platform/sources/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace sources::biff {
namespace {

// The format's letters that matter, lower-cased; quoted and escaped text, fill and width characters, and
// bracketed colours, locales and conditions left out. Elapsed time ([h], [mm], [ss]) stays as its letters.
QString letters(const QString& code) {
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';') break;  // the first section decides
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) break;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            static const QString elapsed = QStringLiteral("hms");
            if (!inside.isEmpty() && elapsed.contains(inside[0]) && inside.count(inside[0]) == inside.size())
                out += inside;
            i = close;
        } else {
            out += c.toLower();
        }
    }
    out.remove(QStringLiteral("general"));
    return out;
}

}  // namespace

DateKind dateKindOfCode(const QString& code) {
    QString s = letters(code);
    bool date = false, time = false;
    for (const QString& marker : {QStringLiteral("am/pm"), QStringLiteral("a/p")}) {
        if (s.contains(marker)) time = true;
        s.remove(marker);
    }
    QChar previous;  // the last date or time letter before this one
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'y' || c == u'd' || c == u'g') {
            date = true;
        } else if (c == u'e') {
            if (i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) continue;  // 0.00E+00
            date = true;  // the Japanese era's year
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            // Minutes right after hours or right before seconds; months otherwise.
            qsizetype next = i;
            while (next < s.size() && s[next] == u'm') ++next;
            i = next - 1;  // "mm" is one field
            while (next < s.size() && !s[next].isLetter()) ++next;
            const bool minutes = previous == u'h' || (next < s.size() && s[next] == u's');
            (minutes ? time : date) = true;
        } else {
            continue;
        }
        previous = c;
    }
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

DateKind dateKindOfBuiltIn(int index) {
    if ((index >= 14 && index <= 17) || (index >= 27 && index <= 31) || (index >= 34 && index <= 36) ||
        (index >= 50 && index <= 58))
        return DateKind::Date;  // 27-36 and 50-58: the Japanese era and 年月日 dates
    if (index == 22) return DateKind::DateTime;
    if ((index >= 18 && index <= 21) || index == 32 || index == 33 || (index >= 45 && index <= 47))
        return DateKind::Time;
    return DateKind::None;
}

QVariant dateValue(double serial, DateKind kind, bool from1904) {
    if (kind == DateKind::None || !std::isfinite(serial) || std::abs(serial) > 3e6) return serial;
    double whole = std::floor(serial);
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (kind == DateKind::Time) return time;
    const auto days = qint64(whole);
    QDate date;
    if (from1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 1 && days < 61)  // before Excel's 29 February 1900, which never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    if (kind == DateKind::Date) return date;
    return QDateTime(date, time);
}

}  // namespace sources::biff
