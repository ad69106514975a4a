#pragma once

#include <QString>

namespace text {

// Plain text made safe to stand in HTML, between tags or inside a quoted attribute: & < > " and '
// written as entities, everything else as it is.
QString htmlEscaped(const QString& plain);

}  // namespace text
