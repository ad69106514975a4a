#pragma once

#include <QString>

#include <optional>

namespace text {

// A number as the user types it, read the same whatever the locale: an optional sign, digits with at
// most one decimal point, an optional exponent; blanks around it are allowed. Anything else, and
// values that do not fit a double, give nothing.
std::optional<double> parseNumber(const QString& s);

}  // namespace text
