#pragma once

#include <QByteArray>
#include <QString>

namespace sources {

// The bytes of a source file, read whole; the file is opened read-only and closed again. Throws
// SourceError naming the file: Missing (no such file, or not a regular file), NoPermission (its mode
// or a folder's keeps it from being read) or Unreadable (any other failure, the system's words in
// detail()).
QByteArray readSourceFile(const QString& path);

// The file opened read-only for reading piece by piece: a descriptor for the caller to close. Throws as
// readSourceFile.
int openSourceFile(const QString& path);

// Whether the file could be read, without reading it: opened read-only and closed again. Throws as
// readSourceFile.
void checkSourceFile(const QString& path);

}  // namespace sources
