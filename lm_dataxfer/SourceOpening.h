#pragma once

#include "platform/sources/SourceReader.h"

#include <QString>

// The one way the source window, the data check and the runs open a source and name its columns.
namespace xfer {

// Opens the source on the caller's reader (the reader's rules: platform/sources/README.md; hold as there).
// Throws sources::SourceError naming the file; a path that is neither .xls, .csv nor .txt is refused too, and
// so is a file this process has open (the open book: Reason::Unreadable, without opening it), beyond the
// caller's own descriptors on it (a run's readers keep theirs). between: as SourceReader::open has it.
void open_source(const QString& path, sources::SourceReader& reader, sources::FileHold hold = sources::FileHold::Reopen,
                 int ownDescriptors = 0, const std::function<void()>& between = {});

// The name a screen or run shows for the source's column at position (counted from 1): its name, or ""
// for a name the reader made up for a column without a heading.
QString source_column_name(const sources::SourceReader& reader, int position);

// What a window says when a source cannot be read, naming the file: that it does not exist, may not be
// read, is too large for the memory there is, is no Shift-JIS text or changed while it was read (and what
// changed, on a line of its own); that another program holds it for
// any other failure to read it (with the system's words when there are some); else
// "…のデータフォーマットが正しくない。" and, on a line of its own, what the reader found ("2 行目の値が長すぎます …").
QString sourceFailureText(const QString& path, const sources::SourceError& e);

// The reader's own words on why the source cannot be read, without the path it may begin with.
QString sourceFailureReason(const QString& path, const sources::SourceError& e);

}  // namespace xfer
