/*
 * Builds the text shown for an ordinary branch from the rows of its condition set. Each text, date
 * or number row adds one part ending in ';', a yes/no row replaces the whole text, and rows of any
 * other kind are only counted. The final ';' is dropped.
 */
#include "lm_substedit/BranchCaption.h"

#include "substitution/ReplaceCodes.h"
#include "platform/db/DateValue.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// The first method with the code wins; an unknown code gives an empty label.
QString labelOf(const QList<replacecodes::Method>& methods, const QString& code) {
    for (const replacecodes::Method& m : methods)
        if (m.code == code) return m.label;
    return {};
}

// A bound as the caption shows it; "" when there is none.
QString boundText(const QVariant& v, bool date) {
    if (v.isNull() || !v.isValid()) return {};
    if (date) {
        const QDateTime d = db::readStoredDate(v.toString());
        // A stored date that does not parse is shown as it was stored.
        return d.isValid() ? d.toString(u"yyyy/MM/dd"_s) : v.toString();
    }
    // Shortest form, so 10.0 shows as 10 and 2.5 as 2.5.
    return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
}

}  // namespace

BranchCaption branchCaption(const QList<ReplaceCond>& rows) {
    using namespace replacecodes;
    BranchCaption out;
    for (const ReplaceCond& r : rows) {
        if (r.useType == kTextCond) {
            // A text row whose method has no label adds nothing, not even its separator.
            if (const QString label = labelOf(textMethods(), r.textMethod); !label.isEmpty())
                out.text += r.textValue + u'（' + label + u'）' + u';';
        } else if (r.useType == kDateCond || r.useType == kNumberCond) {
            const bool date = r.useType == kDateCond;
            const QString lower = boundText(r.lower, date);
            const QString upper = boundText(r.upper, date);
            if (!lower.isEmpty()) out.text += lower + labelOf(lowerMethods(), r.lowerMethod);
            if (!upper.isEmpty()) out.text += upper + labelOf(upperMethods(), r.upperMethod);
            // Added even when both bounds are empty.
            out.text += u';';
        } else if (r.useType == kYesNoCond) {
            out.text = r.yesNo.toInt() != 0 ? u"はい"_s : u"いいえ"_s;
        } else {
            ++out.unknownRows;
        }
    }
    if (out.text.endsWith(u';')) out.text.chop(1);
    return out;
}
