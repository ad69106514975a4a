#pragma once

#include <QFileInfo>
#include <QString>

// One book is one file whichever way its path was written: what the program folder keeps for a book is
// kept under this key.
inline QString bookFileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
