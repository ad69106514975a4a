#pragma once

#include "platform/sources/SourceTable.h"

#include <QString>

namespace sources {

// Opens a .csv or .txt source (rules in README.md): CP932, comma-separated, quoted values with "" for a
// quote and line breaks kept, the first line as field names, every value text. The file is scanned once
// and then read record by record as the table is walked (TextRecords), its descriptor kept or the path
// opened again for each piece (hold); between and read as TextRecords::fromFile has them. Throws SourceError
// naming the file.
Table readTextFile(const QString& path, FileHold hold = FileHold::Reopen, const std::function<void()>& between = {},
                   const std::function<void()>& read = {});

// The same rules on text already decoded. Throws SourceError(Damaged) for a quote left open; its
// message is only the reason, the caller names the file.
Table parseCsv(QString text, const QString& tableName);

// The table name a text file reads under: its base name and "#csv" or "#txt" ("list#csv").
QString textTableName(const QString& path);

}  // namespace sources
