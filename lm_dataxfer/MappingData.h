#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace xfer {

// The mapping screen's two lists, kept apart from its window: the source window hands the first
// source's columns and the stored mapping into them, the mapping screen shows and edits them, the run
// and the export read them.
//
// Mapping grid (`rows`): one row per source column (row i for column i + 1), each with
//   preview   the column's name or the current record's value
//   names     the assigned field names joined by ","
//   key       "-1" key, "0" not
//   method    "1" set when empty, "2" overwrite
//   ids       the assigned FIELD_IDs joined by ","
// Field list (`VS_Fields`): the book's fields with their in-use mark ("-1" used by a mapping row, "0" free).
struct MappingRow {
    QString preview, names, key = QStringLiteral("0"), method = QStringLiteral("2"), ids;
};

struct FieldRow {
    QString name, id;
    QString size, attr;
    QString inUse = QStringLiteral("0");
};

struct MappingData {
    std::vector<MappingRow> rows;
    std::vector<FieldRow> VS_Fields;
    // The mapping screen's controls that the source window switches.
    bool nextRecEnabled = false;
    bool previousRecEnabled = false;

    // Takes the assignments off a grid row (0-based), last first, freeing each field in the field list.
    void clear_row_mapping(int row);
    // The first field row whose id equals id, ignoring case; -1 when none.
    int fieldRowOf(const QString& id) const;
};

// Takes the last element off a ","-joined list and returns it ("" from an empty list).
QString takeLastElement(QString& list);

// One stored MAPPING row as the source window loads it.
struct StoredMapping {
    QString fieldIds;
    int seqNo = 0;
    bool isKey = false;
    QString setMethod;  // '1' overwrite, '0' set when empty
};

// Sets the row's ids and field names from a stored id list, marking the fields in use. Ids the field
// list lacks are left off the row and appended to *refused.
void assignStoredFields(MappingData& m, MappingRow& row, const QString& fieldIds, QStringList* refused);

// Before any source is chosen: the grid becomes one new row per source column up to the largest SEQNO
// stored (at most kStoredColumnsShown), and the stored rows are put onto it as loadStoredMapping does.
// The ids left off are returned.
constexpr int kStoredColumnsShown = 16384;
QStringList loadSourceMapping(MappingData& m, const std::vector<StoredMapping>& stored);

// Puts the stored rows onto the grid: row i takes the stored row whose SEQNO is i + 1 (rows of other
// numbers, and numbers past the grid, are left), marking and naming its fields from the
// field list. Ids the list lacks (a field the book no longer has, or no field at all) are left off the
// row and returned, so they never reach a statement.
QStringList loadStoredMapping(MappingData& m, const std::vector<StoredMapping>& stored);

}  // namespace xfer
