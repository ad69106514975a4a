#pragma once

#include <QString>

namespace sources {

enum class Kind { None, Workbook, Csv, Text };

// The kind of a source by its path: the upper-cased path is searched for ".XLS", ".CSV" and ".TXT",
// in this order, anywhere in it; the first found decides (C:/old.xls/list.csv is a workbook).
Kind kindOf(const QString& path);

// Whether a field name is one the reader made up for a column without a heading (or none at all):
// empty, beginning with "NoName", or "F" followed by the column's position counted from 1.
bool isGeneratedName(const QString& name, int position);

}  // namespace sources
