/*
 * Reads a number only in the plain sign, digits and exponent shape, so no locale can change it;
 * out-of-range values such as "1e400" are rejected.
 */
#include "platform/text/Number.h"

#include <QRegularExpression>

#include <cmath>

namespace text {

std::optional<double> parseNumber(const QString& s) {
    static const QRegularExpression shape(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = s.trimmed();
    if (!shape.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace text
