/*
 * Reads and writes a profile's mapping and the book's field list through db::Connection, always
 * with bound values. loadFieldList fills VS_Fields first, and the loaders keep only stored ids
 * that list holds, so the list must be loaded before loadExportMapping or loadSourceMapping runs.
 * writeMapping replaces all of a profile's MAPPING rows at once. differsFromStored rebuilds the
 * stored grid against the caller's own field list and compares it with the live grid row by row.
 */
#include "lm_dataxfer/MappingStore.h"

#include "addressbook/DebugLog.h"
#include "addressbook/basSqlField.h"
#include "lm_dataxfer/StatementRunner.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xfer {

QStringList loadFieldList(db::Connection& c, MappingData& m) {
    QStringList refused;
    // Cleared first, so a second read replaces the list instead of adding to it; refused ids get
    // no row at all.
    m.VS_Fields.clear();
    for (db::Recordset rs = c.query(u"select field_id,field_name,field_size,attr from FIELD"_s); !rs.eof(); rs.moveNext()) {
        const QString id = rs.text(u"field_id"_s);
        // A field id is used as a column name later, so it must have a column name's shape and fit
        // FIELD_ID's kFieldIdMax characters.
        if (!basSqlField::IsColumnName(id) || id.size() > kFieldIdMax) {
            refused << id;
            continue;
        }
        const int size = rs.value(u"field_size"_s).toInt();
        // A size of 0 is stored as "2000"; for example 0 gives "2000" and 40 gives "40".
        m.VS_Fields.push_back({rs.text(u"field_name"_s), id, QString::number(size == 0 ? 2000 : size), rs.text(u"attr"_s)});
    }
    return refused;
}

std::vector<StoredMapping> readStoredMapping(db::Connection& c, qint32 profileNo) {
    std::vector<StoredMapping> stored;
    for (db::Recordset rs = c.query(
             u"select field_id,from_field_id,is_key,set_method,seqno from mapping where profile_no=? order by seqno "_s,
             {profileNo});
         !rs.eof(); rs.moveNext())
        stored.push_back({rs.text(u"field_id"_s), rs.value(u"seqno"_s).toInt(), rs.value(u"is_key"_s).toBool(),
                          rs.text(u"set_method"_s)});
    return stored;
}

QStringList loadExportMapping(MappingData& m, const std::vector<StoredMapping>& stored) {
    QStringList refused;
    m.rows.clear();
    for (const StoredMapping& s : stored) {
        MappingRow row{QString(), QString(), QString(), QString(), QString()};
        assignStoredFields(m, row, s.fieldIds, &refused);
        // A row is kept only if at least one of its stored ids survived the field-list check.
        if (!row.ids.isEmpty()) m.rows.push_back(row);
    }
    return refused;
}

int writeMapping(db::Connection& c, qint32 profileNo, const MappingData& m) {
    StatementRunner run(c);
    // Everything for the profile is deleted first, then each row is inserted by its own statement,
    // so one failed insert skips only that row.
    run.run(u"delete from mapping where profile_no=?"_s, {profileNo});
    int left = 0;
    for (size_t i = 0; i < m.rows.size(); ++i) {
        const MappingRow& row = m.rows[i];
        // Numbering is 1-based: grid row index 0 is written with FROM_FIELD_ID "1" and SEQNO 1.
        const int n = int(i) + 1;
        if (row.ids.size() > kFieldIdMax) {
            debuglog::WriteDebugLog(u"lm_dataxfer: mapping row %1: its fields do not fit FIELD_ID"_s.arg(n));
            ++left;
            continue;
        }
        // Both "-1" and "1" count as a key and are written as -1; anything else is written as 0.
        const bool key = row.key == u"-1" || row.key == u"1";
        // The stored set method is the reverse of the grid's: grid "1" becomes '0', and any other
        // value becomes '1'.
        const QString method = row.method == u"1" ? u"0"_s : u"1"_s;
        if (!run.run(u"insert into mapping(profile_no,field_id,from_field_id,seqno,is_key,set_method) values(?,?,?,?,?,?)"_s,
                     {profileNo, row.ids, QString::number(n), n, key ? -1 : 0, method}))
            ++left;
    }
    return left;
}

bool differsFromStored(db::Connection& c, qint32 profileNo, const MappingData& m, TransferMode mode) {
    MappingData stored;
    // The stored rows are filtered against the same field list as the grid, so an id dropped from
    // both sides does not count as a difference.
    stored.VS_Fields = m.VS_Fields;
    const std::vector<StoredMapping> rows = readStoredMapping(c, profileNo);
    if (mode == ExportMode) loadExportMapping(stored, rows);
    else loadSourceMapping(stored, rows);
    const auto isKey = [](const MappingRow& r) { return r.key == u"-1" || r.key == u"1"; };
    const auto same = [&](const MappingRow& a, const MappingRow& b) {
        // A row without ids matches only another row without ids; its key and method are not
        // compared.
        if (a.ids.isEmpty() || b.ids.isEmpty()) return a.ids.isEmpty() && b.ids.isEmpty();
        if (a.ids.compare(b.ids, Qt::CaseInsensitive) != 0) return false;
        if (mode != ExportMode && isKey(a) != isKey(b)) return false;
        return mode != MergeMode || (a.method == u"1") == (b.method == u"1");
    };
    const MappingRow none;
    // Walks the longer of the two lists and fills the shorter side with a default row. For
    // example, with 3 grid rows and 2 stored rows, grid row 3 is compared with the default and
    // differs only if it has ids.
    const size_t n = std::max(m.rows.size(), stored.rows.size());
    for (size_t i = 0; i < n; ++i)
        if (!same(i < m.rows.size() ? m.rows[i] : none, i < stored.rows.size() ? stored.rows[i] : none)) return true;
    return false;
}

QString refusedFieldsMessage(const QStringList& ids) {
    if (ids.isEmpty()) return {};
    // The ids are joined so that each appears inside its own pair of corner brackets.
    return u"このデータベースのフィールドID「%1」は使えません。その項目は一覧に出しません。"_s.arg(ids.join(u"」「"_s));
}

QString refusedMappingMessage(const QStringList& ids) {
    if (ids.isEmpty()) return {};
    return u"保存されたマッピングの項目「%1」はこのデータベースにありません。マッピングから外しました。"_s.arg(ids.join(u"」「"_s));
}

}  // namespace xfer
