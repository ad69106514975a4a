/*
 * Walks the mapping rows once, in order: each row with names adds its index and its names to the
 * header between "結果" and "no"; a key row also records itself and adds one key per comma-separated
 * id.
 */
#include "lm_dataxfer/ColumnMap.h"

using namespace Qt::StringLiterals;

namespace xfer {

bool isMappedRow(const MappingRow& row) { return !row.names.isEmpty(); }

bool isKeyRow(const MappingRow& row) { return isMappedRow(row) && row.key.trimmed().toInt() == -1; }

ColumnMap get_external_data_header(const std::vector<MappingRow>& mapping) {
    ColumnMap m;
    m.IncomingHeader << u"結果"_s;
    for (size_t r = 0; r < mapping.size(); ++r) {
        const MappingRow& row = mapping[r];
        if (!isMappedRow(row)) continue;
        m.MappedColumns.push_back(int(r));
        m.IncomingHeader << row.names;
        if (!isKeyRow(row)) continue;
        // Pushed after the row's column, so the position is 1-based: the first mapped row gets 1.
        m.keyPositions.push_back(m.MappedCount());
        m.keyColumns.push_back(int(r));
        for (const QString& id : row.ids.split(u','))
            m.keys.push_back({int(r), id});
    }
    m.IncomingHeader << u"no"_s;
    return m;
}

}  // namespace xfer
