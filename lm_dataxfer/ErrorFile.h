#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The error data file of a merge or import run: the records the run could not store, for the user to
// correct and load again. In the program folder's "data" folder, named by the run's start
// ("20050131060553.CSV"); CP932 text, one record per line ended by CR LF, comma-separated as an export
// writes it (RFC 4180), so that it reads back as the values rejected; no header. Made when the first
// record is rejected; each line is written and the file closed before the run goes on. Only its owner
// may read it (mode 0600); a link or anything but a regular file in its place is never written.
namespace xfer {

// The bare name for a run started at `start` (local time): 14 digits and ".CSV".
QString errorFileName(const QDateTime& start);

// Makes the file empty when nothing of that name exists; an existing file is kept. False when it
// cannot be made.
bool create_error_file(const QString& path);
// Appends the line and CR LF to the run's file at `path`, which must exist. False when the line
// could not be written. Characters CP932 lacks are written as "?" (a run cannot stop to ask): `replaced`,
// when given, says whether the line had any.
bool append_error_line(const QString& path, const QString& line, bool* replaced = nullptr);

// The line of one record: its values as a comma-separated record (sources::csvRecord).
QString errorLine(const QStringList& values);

}  // namespace xfer
