#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace benchsheets {

// A workbook of sheets as small as a sheet may be (an entry naming it by its number, a BOF without a
// body, an EOF: about 47,000 in a megabyte), one in eight holding two names and a record, until its stream
// holds `size` bytes. With `everyOneACell`, each sheet holds one number instead: a name and no record, a
// block of two rows in the data check.
QByteArray manySheets(qint64 size, bool everyOneACell = false);

}  // namespace benchsheets
