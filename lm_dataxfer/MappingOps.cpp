/*
 * Applies the mapping screen's commands to MappingData without the screen: pairing fields with
 * grid rows, adding export rows, moving and resetting rows, and the checks before a run. isIndex
 * skips out-of-range indexes. mapFields and resetRows set and clear the fields' in-use marks as
 * they assign and take off ids.
 */
#include "lm_dataxfer/MappingOps.h"

#include <iterator>
#include <vector>

using namespace Qt::StringLiterals;

namespace xfer {
namespace {

bool isIndex(int i, size_t size) { return i >= 0 && size_t(i) < size; }

// Appends one element to a ","-joined list.
void appendElement(QString& list, const QString& element) {
    // No comma before the first element: "" plus "a" gives "a", and "a" plus "b" gives "a,b".
    if (!list.isEmpty()) list += u',';
    list += element;
}

template <typename F>
void forEachPair(MappingData& m, const QList<int>& fieldRows, const QList<int>& gridRows, F pair) {
    // Pairs go by position up to the shorter list; a pair with an out-of-range index is skipped
    // without shifting the pairs after it.
    for (qsizetype i = 0; i < fieldRows.size() && i < gridRows.size(); ++i) {
        const int f = fieldRows[i], g = gridRows[i];
        if (isIndex(f, m.VS_Fields.size()) && isIndex(g, m.rows.size()))
            pair(m.VS_Fields[size_t(f)], m.rows[size_t(g)]);
    }
}

}  // namespace

// Empty parts are dropped, so an empty ids string gives an empty list.
QStringList rowIds(const MappingRow& row) { return row.ids.split(u',', Qt::SkipEmptyParts); }

QStringList mapFields(MappingData& m, const QList<int>& fieldRows, const QList<int>& gridRows) {
    QStringList inUse;
    forEachPair(m, fieldRows, gridRows, [&](FieldRow& f, MappingRow& g) {
        if (f.inUse == u"-1") {
            inUse << f.name;
            return;
        }
        // The field is marked in use even when the row already names it; then nothing is appended,
        // so a name never appears twice on that row.
        f.inUse = u"-1"_s;
        if (g.names.split(u',').contains(f.name)) return;
        appendElement(g.names, f.name);
        appendElement(g.ids, f.id);
    });
    return inUse;
}

void addFields(MappingData& m, const QList<int>& fieldRows, const QList<int>& gridRows) {
    forEachPair(m, fieldRows, gridRows, [](FieldRow& f, MappingRow& g) {
        appendElement(g.names, f.name);
        appendElement(g.ids, f.id);
    });
}

int outputFields(MappingData& m, const QList<int>& fieldRows, int currentRow) {
    for (int f : fieldRows) {
        if (!isIndex(f, m.VS_Fields.size())) continue;
        const FieldRow& field = m.VS_Fields[size_t(f)];
        // An output row starts with key and method "1" and this one field.
        const MappingRow row{QString(), field.name, u"1"_s, u"1"_s, field.id};
        // Incrementing currentRow keeps the current row below each inserted one, so fields land in
        // selection order: current row 2 and two fields insert at 2 and 3 and return 4. Without a
        // valid current row the rows are appended and the value passed is returned.
        if (isIndex(currentRow, m.rows.size())) {
            m.rows.insert(m.rows.begin() + currentRow, row);
            ++currentRow;
        } else {
            m.rows.push_back(row);
        }
    }
    return currentRow;
}

QList<int> moveUp(MappingData& m, const QList<int>& selected) {
    QList<int> moved = selected;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const int r = moved[i];
        // With an ascending selection, r <= i means every row above is selected, so the row is
        // against the top: with {0, 2}, row 0 stays and row 2 moves to 1.
        if (!isIndex(r, m.rows.size()) || r <= i) continue;
        std::swap(m.rows[size_t(r)], m.rows[size_t(r - 1)]);
        moved[i] = r - 1;
    }
    return moved;
}

QList<int> moveDown(MappingData& m, const QList<int>& selected) {
    QList<int> moved = selected;
    const int n = int(moved.size()), rows = int(m.rows.size());
    for (int i = n - 1; i >= 0; --i) {
        const int r = moved[i];
        // Walking from the last, a row stays when every row below it is selected: with five rows,
        // {2, 4} leaves 4 in place and moves 2 to 3.
        if (!isIndex(r, m.rows.size()) || r == rows - 1 - (n - 1 - i)) continue;
        std::swap(m.rows[size_t(r)], m.rows[size_t(r + 1)]);
        moved[i] = r + 1;
    }
    return moved;
}

QList<int> moveRowsTo(MappingData& m, const QList<int>& selected, int gap) {
    std::vector<bool> taken(m.rows.size(), false);
    // Flagging rows makes them move in grid order whatever the selection order, and a duplicate
    // index counts once.
    for (int r : selected)
        if (isIndex(r, m.rows.size())) taken[size_t(r)] = true;
    std::vector<MappingRow> moving, staying;
    int before = 0;  // rows left standing above the gap
    for (size_t r = 0; r < m.rows.size(); ++r) {
        if (taken[r]) {
            moving.push_back(std::move(m.rows[r]));
            continue;
        }
        if (int(r) < gap) ++before;
        staying.push_back(std::move(m.rows[r]));
    }
    // Rows A to E, selected {3, 1}, gap 4: moving B and D, staying A, C and E with two above the
    // gap, giving A C B D E and {2, 3}.
    staying.insert(staying.begin() + before, std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    m.rows = std::move(staying);
    QList<int> moved;
    for (int i = 0; i < int(moving.size()); ++i) moved << before + i;
    return moved;
}

void resetRows(MappingData& m, const QList<int>& selected, bool exportMode) {
    // Walking from the end means an erased export row does not shift rows still to be visited, as
    // long as the selection is ascending.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        const int r = selected[i];
        if (!isIndex(r, m.rows.size())) continue;
        MappingRow& row = m.rows[size_t(r)];
        // A row without ids only loses its key flag.
        if (row.ids.isEmpty()) {
            row.key = u"0"_s;
            continue;
        }
        const int field = m.fieldRowOf(takeLastElement(row.ids));
        if (field >= 0) m.VS_Fields[size_t(field)].inUse = u"0"_s;
        takeLastElement(row.names);
        // The row is erased or unkeyed only once its last id is gone.
        if (!row.ids.isEmpty()) continue;
        if (exportMode) m.rows.erase(m.rows.begin() + r);
        else row.key = u"0"_s;
    }
}

QStringList unknownFieldIds(const MappingData& m) {
    QStringList unknown;
    for (const MappingRow& row : m.rows)
        for (const QString& id : rowIds(row))
            if (m.fieldRowOf(id) < 0 && !unknown.contains(id)) unknown << id;
    return unknown;
}

QString unknownFieldsMessage(const QStringList& ids) {
    // Ids join inside the brackets: {A, B} gives 「A」「B」.
    return u"マッピングの項目「%1」はこのデータベースにありません。"_s.arg(ids.join(u"」「"_s));
}

QString exportMappingCheckMessage(const std::vector<MappingRow>& rows) {
    for (const MappingRow& row : rows)
        if (!rowIds(row).isEmpty()) return {};
    return u"マッピングをして下さい。"_s;
}

QString mappingCheckMessage(const MappingData& m) {
    bool keyRow = false, mappedRow = false;
    for (const MappingRow& row : m.rows) {
        keyRow = keyRow || (row.key == u"-1" && !row.ids.isEmpty());
        // A key row needs key "-1" plus ids, and a mapped row needs names and key "0", so a row
        // with any other key value counts as neither. A missing mapped row is reported before a
        // missing key.
        mappedRow = mappedRow || (!row.names.isEmpty() && row.key == u"0");
    }
    if (!mappedRow) return u"マッピングをして下さい。"_s;
    if (!keyRow) return u"キーは必須です。キーを入力してください。"_s;
    return {};
}

}  // namespace xfer
