#include "DateText.h"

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
}  // namespace

QString dateText(QDate d) { return d.toString(kDate); }

QString dateTimeText(const QDateTime& dt) { return dt.toString(kDateTime); }

QDate parseDateText(const QString& s) {
    if (!hasShape(s, kDate)) return {};
    return QDate::fromString(s, kDate);
}

QDateTime parseDateTimeText(const QString& s) {
    if (!hasShape(s, kDateTime)) return {};
    return QDateTime::fromString(s, kDateTime);
}

}  // namespace text
