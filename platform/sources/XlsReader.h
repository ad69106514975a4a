#pragma once

#include "platform/sources/SourceTable.h"

#include <QString>

#include <vector>

namespace sources {

// Reads an Excel 97-2003 workbook (.xls) whole, one table per worksheet in workbook order (rules in
// README.md). Throws SourceError naming the file: missing, unreadable, damaged or encrypted.
std::vector<Table> readWorkbook(const QString& path);

}  // namespace sources
