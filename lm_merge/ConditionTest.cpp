/*
 * Decides whether one condition row holds for a field's text, choosing the test by the row's use
 * type. Text rows use contains, starts-with or equals. Date and number rows convert the value, and
 * each bound that is present, with the same reader, then apply inclusive or exclusive limits.
 * Yes/no rows compare with the row's flag. A value that cannot be converted throws ConditionError;
 * an unknown use type or method gives false.
 */
#include "lm_merge/ConditionTest.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include "substitution/ReplaceCodes.h"
#include "substitution/ReplaceStore.h"
#include "platform/db/DateValue.h"
#include "platform/text/Number.h"

using namespace Qt::StringLiterals;
namespace rc = replacecodes;

namespace {

// Lower and upper bound joined as the tables store them: "11", "12", "21", "22", "1"/"2" for one bound.
template <typename T>
bool inBounds(const T& v, const QString& fromMethod, const T* from, const QString& toMethod, const T* to) {
    // An empty method means that side has no bound, while a method that is neither inclusive nor
    // exclusive makes the whole test false.
    const bool hasFrom = !fromMethod.isEmpty();
    const bool hasTo = !toMethod.isEmpty();
    const auto lower = [&] { return fromMethod == rc::kInclusive ? v >= *from : v > *from; };
    const auto upper = [&] { return toMethod == rc::kInclusive ? v <= *to : v < *to; };
    const auto known = [](const QString& m) { return m == rc::kInclusive || m == rc::kExclusive; };
    // For example, with 10 inclusive and 20 exclusive, 10 holds and 20 does not.
    if (hasFrom && hasTo) return known(fromMethod) && known(toMethod) && lower() && upper();
    if (hasTo) return known(toMethod) && upper();
    if (hasFrom) return known(fromMethod) && lower();
    return false;
}

QDateTime readDate(const QVariant& v) {
    if (v.isNull()) throw ConditionError("no date");
    const QString s = v.toString().trimmed();
    // The stored date form is tried first; the loop below runs only while no form has parsed,
    // stopping at the first that does.
    QDateTime d = db::readStoredDate(s);
    for (const QString& format :
         {u"yyyy/M/d H:m:s"_s, u"yyyy/M/d H:m"_s, u"yyyy/M/d"_s, u"yyyy-M-d H:m:s"_s, u"yyyy-M-d"_s}) {
        if (d.isValid()) break;
        d = QDateTime::fromString(s, format);
        // If this format did not parse as a date-time, the date part is retried and set to
        // midnight.
        if (!d.isValid()) d = QDateTime(QDate::fromString(s, format), QTime(0, 0));
    }
    if (!d.isValid()) throw ConditionError("not a date");
    return d;
}

double readNumber(const QVariant& v, NumberRule rule) {
    if (v.isNull()) throw ConditionError("no number");
    // Numeric variants are taken as they are; anything else goes through parseNumber as text.
    bool ok =
        v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    double d = ok ? v.toDouble() : 0.0;
    if (!ok) {
        const std::optional<double> parsed = text::parseNumber(v.toString());
        if (!parsed) throw ConditionError("not a number");
        d = *parsed;
    }
    if (rule == NumberRule::Decimals) return d;
    // Whole numbers as a 32-bit integer conversion gives them: halves go to the even neighbour.
    const double whole = std::nearbyint(d);
    // Rounding to the even neighbour turns 2.5 into 2 and 3.5 into 4; the negated test also
    // rejects NaN, and 3e9 throws.
    if (!(whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max()))
        throw ConditionError("number out of range");
    return whole;
}

bool readYesNo(const QString& v) {
    // True and False match in any case; otherwise any number counts, so "-1" is yes and "0" is no.
    if (v.compare(u"True"_s, Qt::CaseInsensitive) == 0) return true;
    if (v.compare(u"False"_s, Qt::CaseInsensitive) == 0) return false;
    if (const std::optional<double> n = text::parseNumber(v)) return *n != 0.0;
    throw ConditionError("not a yes/no value");
}

bool textHolds(const ReplaceCond& row, const QString& v) {
    // A Null text value never matches, not even an empty field.
    if (row.textValue.isNull()) return false;
    const QString& s = row.textValue;
    if (row.textMethod == rc::kContains) return v.contains(s);
    if (row.textMethod == rc::kStartsWith) return v.startsWith(s);
    if (row.textMethod == rc::kEquals) return v == s;
    return false;
}

template <typename T, typename Read>
bool boundsHold(const QString& fromMethod, const QVariant& from, const QString& toMethod, const QVariant& to,
                const QString& value, Read read) {
    // With no bounds the value is not read, so nothing is thrown.
    if (fromMethod.isEmpty() && toMethod.isEmpty()) return false;
    const T v = read(QVariant(value));
    // An unset bound keeps its default value, which inBounds never reads because that side's
    // method is empty.
    T lower{}, upper{};
    if (!fromMethod.isEmpty()) lower = read(from);
    if (!toMethod.isEmpty()) upper = read(to);
    return inBounds<T>(v, fromMethod, &lower, toMethod, &upper);
}

}  // namespace

bool conditionHolds(const ReplaceCond& row, const QString& value, NumberRule rule) {
    if (row.useType == rc::kTextCond) return textHolds(row, value);
    if (row.useType == rc::kDateCond)
        return boundsHold<QDateTime>(row.lowerMethod, row.lower, row.upperMethod, row.upper, value,
                                     readDate);
    if (row.useType == rc::kNumberCond)
        return boundsHold<double>(row.lowerMethod, row.lower, row.upperMethod, row.upper,
                                  value, [rule](const QVariant& v) { return readNumber(v, rule); });
    // A Null flag gives false before the value is read; otherwise an unreadable value throws.
    if (row.useType == rc::kYesNoCond) return !row.yesNo.isNull() && row.yesNo.toBool() == readYesNo(value);
    return false;
}
