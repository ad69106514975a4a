#include "platform/text/DateText.h"

namespace text {
namespace {
using namespace Qt::StringLiterals;
const QString kDate = u"yyyy/MM/dd"_s;
const QString kDateTime = u"yyyy/MM/dd HH:mm:ss"_s;

// Digits where the pattern has letters, and the pattern's own separators elsewhere.
bool hasShape(const QString& s, const QString& pattern) {
    if (s.size() != pattern.size()) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool digitSlot = pattern[i].isLetter();
        if (digitSlot ? !(s[i] >= u'0' && s[i] <= u'9') : s[i] != pattern[i]) return false;
    }
    return true;
}

// Written digit by digit: the locale-aware formatter costs more than the insert it serves.
void appendNumber(QString& out, int value, int digits) {
    char16_t buf[8];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    out.append(QStringView(buf, digits));
}

// The value of the digits of a slot that the shape test has passed.
int slotValue(const QString& s, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) value = value * 10 + (s[i].unicode() - u'0');
    return value;
}

}  // namespace

QString dateText(QDate d) {
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);  // one calendar conversion for the three
    if (!d.isValid() || year < 1 || year > 9999) return {};
    QString out;
    out.reserve(10);
    appendNumber(out, year, 4);
    out += u'/';
    appendNumber(out, month, 2);
    out += u'/';
    appendNumber(out, day, 2);
    return out;
}

QString dateTimeText(const QDateTime& dt) {
    QString out = dateText(dt.date());
    if (out.isEmpty()) return out;
    const QTime t = dt.time();
    out += u' ';
    appendNumber(out, t.hour(), 2);
    out += u':';
    appendNumber(out, t.minute(), 2);
    out += u':';
    appendNumber(out, t.second(), 2);
    return out;
}

// Read from the digits: the general parser costs more than the export of the value it reads.
QDate parseDateText(const QString& s) {
    if (!hasShape(s, kDate)) return {};
    const int year = slotValue(s, 0, 4);
    if (year < 1) return {};
    return QDate(year, slotValue(s, 5, 2), slotValue(s, 8, 2));
}

QDateTime parseDateTimeText(const QString& s) {
    if (!hasShape(s, kDateTime)) return {};
    return QDateTime::fromString(s, kDateTime);
}

}  // namespace text
