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

}  // namespace

QString dateText(QDate d) {
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return {};
    QString out;
    out.reserve(10);
    appendNumber(out, d.year(), 4);
    out += u'/';
    appendNumber(out, d.month(), 2);
    out += u'/';
    appendNumber(out, d.day(), 2);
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

QDate parseDateText(const QString& s) {
    if (!hasShape(s, kDate)) return {};
    return QDate::fromString(s, kDate);
}

QDateTime parseDateTimeText(const QString& s) {
    if (!hasShape(s, kDateTime)) return {};
    return QDateTime::fromString(s, kDateTime);
}

}  // namespace text
