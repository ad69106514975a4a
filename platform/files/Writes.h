#pragma once

#include <QByteArrayView>
#include <QString>

// The system's write calls as the writers of whole files need them.
namespace files {

// Writes every byte to fd, resuming a write cut short; false with errno set when it cannot (ENOSPC for a
// write that takes nothing).
bool writeAll(int fd, QByteArrayView bytes);

// Syncs what another program (or a descriptor already closed) wrote to the file at path, before it is renamed
// into place; false with errno set when it cannot.
bool syncFile(const QString& path);

}  // namespace files
