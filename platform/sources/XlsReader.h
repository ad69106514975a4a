#pragma once

#include "platform/sources/SourceSight.h"
#include "platform/sources/SourceTable.h"

#include <QString>

#include <functional>

#include <vector>

namespace sources {

// Reads an Excel 97-2003 workbook (.xls) whole, one table per worksheet in workbook order (rules in
// README.md). Throws SourceError naming the file: missing, unreadable, changed (while it was read: also when
// its bytes make no workbook and the file is no longer as it was when its read began), damaged or encrypted.
// read: called on this thread once the file's bytes are read, before they are made sense of. seen, when
// given, takes the file's state as the read began and the sum of its bytes.
std::vector<Table> readWorkbook(const QString& path, const std::function<void()>& read = {}, SourceSight* seen = nullptr);

}  // namespace sources
