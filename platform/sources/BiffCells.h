#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <map>

namespace sources::biff {

// What FreeXL leaves out of an Excel 97-2003 workbook, reads without its type or reads wrong: the stored
// (cached) results of formulas, the Boolean and error cells, and the shared-string text cells (FreeXL
// garbles a text that runs on from one record into the next). Read here from the workbook stream itself.
struct TypedCells {
    // Per worksheet name, per cell (row << 16 | column): bool, double or QString; Null for errors and
    // empty texts.
    std::map<QString, QHash<quint64, QVariant>> sheets;  // stable places while read

    static quint64 key(unsigned row, unsigned column) { return (quint64(row) << 16) | column; }
    // The cell's value, or nullptr when the cell is no formula, Boolean, error or shared-string cell.
    const QVariant* find(const QString& sheet, unsigned row, unsigned column) const;
};

// Reads the cells from the bytes of a workbook file. Anything unexpected in the file gives what was
// read so far: the file has passed FreeXL's own checks before this runs.
TypedCells readTypedCells(const QByteArray& file);

}  // namespace sources::biff
