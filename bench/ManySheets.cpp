/*
 * Builds a compound file of many tiny sheets, adding sheets until an estimate of the stream size
 * reaches size.
 */
#include "bench/ManySheets.h"

#include "platform/sources/testing/BiffBuilder.h"

#include <QList>

namespace benchsheets {

QByteArray manySheets(qint64 size, bool everyOneACell) {
    QList<QByteArray> sheets, names;
    qint64 bytes = 0;
    // The estimate adds, for each sheet, the fixed record bytes, the name length and the cells.
    // Names are k in base 36 (35 is "z", 36 is "10"); without everyOneACell, only k = 0, 8, 16 …
    // get cells.
    for (int k = 0; bytes < size; ++k) {
        QByteArray cells;
        if (everyOneACell)
            cells = biffbuild::number(0, 0, k);
        else if (k % 8 == 0)
            cells = biffbuild::label(0, 0, "a") + biffbuild::label(0, 1, "b") + biffbuild::number(1, 0, k);
        names << QByteArray::number(k, 36);
        bytes += 4 + 8 + names.last().size() + 4 + 4 + cells.size();
        sheets << cells;
    }
    return biffbuild::largeCompound(biffbuild::bookStream(sheets, {}, names, biffbuild::record(0x0809, {})));
}

}  // namespace benchsheets
