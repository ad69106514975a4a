#pragma once

#include "substitution/ReplaceStore.h"

#include <QString>
#include <QVariant>

// REPLACE_COND rows built in memory, for tests of whatever reads them (the engine, the branch captions).
namespace condrows {

inline ReplaceCond text(const QString& method, const QVariant& value) {
    ReplaceCond r;
    r.useType = QStringLiteral("S");
    r.textMethod = method;
    r.textValue = value.toString();  // an invalid QVariant gives a null QString, as a Null S_VAL reads
    return r;
}

// A date ("D") or number ("N") condition with its two bounds.
inline ReplaceCond range(const QString& type, const QString& fromMethod, const QVariant& from, const QString& toMethod,
                         const QVariant& to) {
    ReplaceCond r;
    r.useType = type;
    r.lowerMethod = fromMethod;
    r.lower = from;
    r.upperMethod = toMethod;
    r.upper = to;
    return r;
}

inline ReplaceCond yesNo(const QVariant& value) {
    ReplaceCond r;
    r.useType = QStringLiteral("B");
    r.yesNo = value;
    return r;
}

}  // namespace condrows
