#pragma once

#include "platform/sources/SourceTable.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace sources::biff {

// One worksheet as its cells hold it: double, QDate, QDateTime, QTime, bool or QString; Null (an
// invalid QVariant) for an error cell or an empty text. A cell not held, or held as Null, is empty.
struct Sheet {
    QString name;
    unsigned rows = 0;     // the range claimed (DIMENSIONS) or held, whichever is larger: past a sheet's size
    unsigned columns = 0;  // the book is damaged
    std::vector<SheetCell> cells;  // those not Null, by key ascending, one for each key

    static quint32 key(unsigned row, unsigned column) { return Table::cellKey(row, column); }
};

struct Book {
    enum class Problem { None, Damaged, Encrypted };
    Problem problem = Problem::None;
    std::vector<Sheet> sheets;  // the worksheets in workbook order
};

// Reads the worksheets of an Excel 97-2003 workbook from the bytes of its file. Older books (Excel 5.0/95)
// are damaged ones here.
Book readBook(QByteArray file);

}  // namespace sources::biff
