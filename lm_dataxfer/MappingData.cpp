/*
 * Edits the mapping grid rows and the field list together. Assigning an id to a row marks its
 * field "-1" in VS_Fields and taking it off marks it "0". A row's ids and names are parallel
 * comma-joined lists, taken apart from the end by takeLastElement.
 */
#include "lm_dataxfer/MappingData.h"

#include <algorithm>

namespace xfer {

int MappingData::fieldRowOf(const QString& id) const {
    for (size_t i = 0; i < VS_Fields.size(); ++i)
        if (VS_Fields[i].id.compare(id, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void MappingData::clear_row_mapping(int row) {
    if (row < 0 || size_t(row) >= rows.size()) return;
    MappingRow& r = rows[size_t(row)];
    // ids and names are popped in step until either is empty; an id missing from the field list is
    // still dropped, only no field is freed.
    while (!r.names.isEmpty() && !r.ids.isEmpty()) {
        const int field = fieldRowOf(takeLastElement(r.ids));
        if (field >= 0) VS_Fields[size_t(field)].inUse = QStringLiteral("0");
        takeLastElement(r.names);
    }
}

// "a,b,c" returns "c" and leaves "a,b"; a list without a comma is returned whole and left empty.
QString takeLastElement(QString& list) {
    const qsizetype comma = list.lastIndexOf(u',');
    const QString last = comma < 0 ? list : list.mid(comma + 1);
    list = comma < 0 ? QString() : list.left(comma);
    return last;
}

void assignStoredFields(MappingData& m, MappingRow& row, const QString& fieldIds, QStringList* refused) {
    QStringList ids, names;
    for (const QString& id : fieldIds.split(u',', Qt::SkipEmptyParts)) {
        const int field = m.fieldRowOf(id);
        if (field < 0) {
            *refused << id;
            continue;
        }
        m.VS_Fields[size_t(field)].inUse = QStringLiteral("-1");
        ids << id;
        names << m.VS_Fields[size_t(field)].name;
    }
    // The row's previous ids and names are replaced, not added to.
    row.ids = ids.join(u',');
    row.names = names.join(u',');
}

QStringList loadStoredMapping(MappingData& m, const std::vector<StoredMapping>& stored) {
    QStringList refused;
    for (const StoredMapping& s : stored) {
        if (s.seqNo < 1 || size_t(s.seqNo) > m.rows.size()) continue;
        MappingRow& r = m.rows[size_t(s.seqNo - 1)];
        r.key = s.isKey ? QStringLiteral("-1") : QStringLiteral("0");
        // A stored "1" becomes grid method "2" (overwrite); any other value becomes "1".
        r.method = s.setMethod == u"1" ? QStringLiteral("2") : QStringLiteral("1");
        assignStoredFields(m, r, s.fieldIds, &refused);
    }
    return refused;
}

QStringList loadSourceMapping(MappingData& m, const std::vector<StoredMapping>& stored) {
    int columns = 0;
    for (const StoredMapping& s : stored)
        if (s.seqNo <= kStoredColumnsShown) columns = std::max(columns, s.seqNo);
    m.rows.assign(size_t(columns), MappingRow());
    return loadStoredMapping(m, stored);
}

}  // namespace xfer
