#pragma once

#include "lm_dataxfer/MappingData.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the runs take from the mapping grid: the mapped source columns, the header of the incoming
// records and the key fields.
namespace xfer {

// A row with fields (its names not empty).
bool isMappedRow(const MappingRow& row);
// A mapped row whose key flag reads as -1.
bool isKeyRow(const MappingRow& row);

// One key field: the source column (0-based, the mapping row) whose whole value it is compared with.
struct KeyField {
    int sourceColumn = 0;
    QString fieldId;
};

struct ColumnMap {
    std::vector<int> MappedColumns;  // the 0-based source column of each mapped row, in row order
    QStringList IncomingHeader;      // "結果", the names of every mapped row, "no"
    std::vector<KeyField> keys;      // every field id of every key row, in row order
    std::vector<int> keyPositions;   // each key row's mapped position (1-based), in row order
    std::vector<int> keyColumns;     // each key row's source column (0-based), in row order
    int MappedCount() const { return int(MappedColumns.size()); }
};

ColumnMap get_external_data_header(const std::vector<MappingRow>& mapping);

}  // namespace xfer
