/*
 * Names a table's fields from a text's first line or a sheet's first-row cells; a missing or empty
 * name gives F and the 1-based position, such as F3.
 */
#include "platform/sources/SourceTable.h"

namespace sources {

QString Table::fieldName(qsizetype field) const {
    QString written;
    if (text) {
        written = text->names().value(field);
    } else {
        // In row 0 a cell's key is its column, so field 2 has key 2; cells are sorted by key,
        // which lets the search find it.
        const auto key = quint32(field);  // in the first row, whose cells come first
        const auto it = std::lower_bound(sheetCells.begin(), sheetCells.end(), key,
                                         [](const SheetCell& c, quint32 k) { return c.key < k; });
        if (it != sheetCells.end() && it->key == key) written = valueText(it->value);
    }
    return written.isEmpty() ? u'F' + QString::number(field + 1) : written;
}

QStringList Table::fieldNames() const {
    QStringList names;
    for (qsizetype f = 0; f < fieldCount(); ++f) names << fieldName(f);
    return names;
}

}  // namespace sources
