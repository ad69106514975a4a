#pragma once

#include "lm_dataxfer/MappingData.h"

#include <QList>
#include <QStringList>

// The mapping screen's commands on its two lists, without the screen. Rows are 0-based indexes into
// MappingData::VS_Fields and MappingData::rows; a list of selected rows is taken in the order given.
namespace xfer {

// Merge and import: the i-th selected field goes to the i-th selected grid row (pairs past the shorter
// list are left). A field already in use is not mapped again; its name is returned, for the message.
QStringList mapFields(MappingData& m, const QList<int>& fieldRows, const QList<int>& gridRows);
// Export: the same pairing; each field's name and id are appended to its row (no in-use check).
void addFields(MappingData& m, const QList<int>& fieldRows, const QList<int>& gridRows);
// Export: one new output row per selected field: inserted before the current row, which moves down with
// it, or appended when there is none (-1). Returns the current row afterwards.
int outputFields(MappingData& m, const QList<int>& fieldRows, int currentRow);
// The selected rows move one up (down) as a block, stopping at the edge. Return the rows' new places.
QList<int> moveUp(MappingData& m, const QList<int>& selected);
QList<int> moveDown(MappingData& m, const QList<int>& selected);
// The selected rows, in grid order, are taken out and put back together before the row that stood at
// gap (0 to the row count: the end). Returns the rows' new places.
QList<int> moveRowsTo(MappingData& m, const QList<int>& selected, int gap);
// Takes the last assignment off each selected row (last row first), freeing its field: a row left
// without fields loses its key flag, or in export the row itself.
void resetRows(MappingData& m, const QList<int>& selected, bool exportMode);

// The joined ids of a row as a list.
QStringList rowIds(const MappingRow& row);
// The ids of the grid that are not fields of the field list (a mapping stored for another book, or
// made up). The field list holds only checked column names.
QStringList unknownFieldIds(const MappingData& m);

// The message naming mapped ids that are no fields of the book.
QString unknownFieldsMessage(const QStringList& ids);

// An export writes only with an output row (one naming a field): "マッピングをして下さい。" without one, else "".
// (The mapping screen's run command is off without rows, and an export row never stands without a field.)
QString exportMappingCheckMessage(const std::vector<MappingRow>& rows);

// Merge and import run only with a key row (key flag "-1" and a field) and a mapped row (a field and no
// key flag): the message that refuses the run, "" when both are there.
QString mappingCheckMessage(const MappingData& m);

}  // namespace xfer
