#pragma once

#include "platform/sources/SourceTable.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace sources::biff {

// One worksheet as its cells hold it: double, QDate, QDateTime, QTime, bool or QString; Null (an
// invalid QVariant) for an error cell or an empty text. A cell not held, or held as Null, is empty.
struct Sheet {
    QString name;
    unsigned rows = 0;     // the used range, from the first row and column on
    unsigned columns = 0;
    std::vector<SheetCell> cells;  // those not Null, by key ascending, one for each key

    static quint32 key(unsigned row, unsigned column) { return Table::cellKey(row, column); }
    QVariant value(unsigned row, unsigned column) const {
        const quint32 k = key(row, column);
        const auto it = std::lower_bound(cells.begin(), cells.end(), k,
                                         [](const SheetCell& c, quint32 v) { return c.key < v; });
        return it != cells.end() && it->key == k ? it->value : QVariant();
    }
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
