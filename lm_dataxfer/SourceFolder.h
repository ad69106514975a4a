#pragma once

#include <QString>

// The chosen sources are only ever read. These are the file steps of choosing one.
namespace xfer {

// Whether the chosen file can be used as a source: a regular file that opens for reading. It is opened
// read-only and closed again: nothing of it is written, copied back or changed (its times neither), and
// a read-only file passes. A file this process has open (the open book, its -wal or -shm) is refused
// without being opened: closing it again would drop the engine's locks on the book. A file that may not be
// read puts its message (naming it) into *refusal; for any other refusal *refusal is left as the caller set it.
bool sourceReadable(const QString& path, QString* refusal = nullptr);

// Empties the program folder's tmp_file folder (making it when missing): only regular files directly
// in it are removed; a symbolic link is never followed, neither in it nor as the folder itself.
void clearTmpFile();

}  // namespace xfer
