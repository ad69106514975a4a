/*
 * Turns one record's source values into bound column assignments and writes them to the book. The
 * constructor takes each mapping row apart once into a RowPlan. assignments then converts every
 * piece of the record before any statement runs, so a failing piece leaves the book untouched. The
 * insert, add, merge and overwrite paths differ only in which rows they take, whether text made
 * only of blanks and quotes is dropped, and how the statements run. The members set_, values_,
 * sql_ and params_ are reused from record to record.
 */
#include "lm_dataxfer/AddressWrites.h"

#include "addressbook/AddressStore.h"
#include "addressbook/basSqlField.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xfer {

AddressWriter::AddressWriter(db::Connection& c, const std::vector<MappingRow>& mapping,
                             const std::vector<FieldRow>& fields)
    : c_(c), newAddresses_(c) {
    // Types are keyed by the upper-cased id, and the first field row of an id wins. A size that is
    // blank, not a number, zero or negative becomes 2000: " 40 " gives 40, "x" gives 2000.
    const QSet<QString> bookIds = basSqlField::FieldIdSet(c);
    QHash<QString, FieldType> types;  // by upper-cased id, only fields of the book
    for (const FieldRow& f : fields) {
        if (!basSqlField::IsBookField(bookIds, f.id) || types.contains(f.id.toUpper())) continue;
        const int size = f.size.trimmed().toInt();
        types.insert(f.id.toUpper(), {f.attr, size > 0 ? size : 2000});
    }
    for (const MappingRow& row : mapping) {
        RowPlan plan;
        // For example, ids "ZIP,ADDR1" give two ids. Each is looked up ignoring case and quoted as
        // written ("\"ZIP\""). An id that is no field of the book gets no type, which makes
        // assignments reject any record that gives it a piece.
        plan.mapped = !row.names.isEmpty();
        plan.key = row.key.trimmed().toInt() != 0;
        plan.method = row.method.trimmed().toInt();
        plan.ids = row.ids.isEmpty() ? QStringList() : row.ids.split(u',');
        for (const QString& id : plan.ids) {
            const auto type = types.constFind(id.toUpper());
            plan.types.push_back(type == types.cend() ? std::nullopt : std::optional<FieldType>(*type));
            plan.columns.push_back(u'"' + id + u'"');
        }
        rows_.push_back(std::move(plan));
    }
}

namespace {

// Nothing but blanks and single quotes: what an empty text quoted for a statement looked like.
bool quotesOnly(const QVariant& value) {
    // Only text values qualify: "''" and " ' ' " are quotes only, while "'a'" or a number is not.
    if (value.typeId() != QMetaType::QString) return false;
    for (QChar c : value.toString())
        if (c != u' ' && c != u'\'') return false;
    return true;
}

template <typename Assignments>
int cutsIn(const Assignments& set) {
    return int(std::count_if(set.begin(), set.end(), [](const auto& a) { return a.cut; }));
}

}  // namespace

bool AddressWriter::assignments(const std::vector<QString>& valueOfColumn, WriteKind kind, Rule rule,
                                std::vector<Assignment>& out) const {
    for (size_t r = 0; r < rows_.size(); ++r) {
        const RowPlan& row = rows_[r];
        if (!row.mapped) continue;
        // Merges never rewrite key rows. The manual merge takes only overwrite rows (method 2).
        // Quotes-only text is dropped in every manual merge, in a manual add only for a row of one
        // id, and never in a run.
        if (kind == WriteKind::Merge && row.key) continue;
        if (rule == Rule::ManualMerge && row.method != 2) continue;
        const bool dropQuotesOnly = rule == Rule::ManualMerge || (rule == Rule::ManualAdd && row.ids.size() == 1);
        static const QString none;
        // A record shorter than the mapping gives its missing columns an empty value rather than
        // failing.
        const QString& value = r < valueOfColumn.size() ? valueOfColumn[r] : none;
        // Returns false for an id without a type or a failed conversion, and that ends the record.
        // A conversion that gives no value adds nothing but still passes, so the piece is just
        // left out.
        auto add = [&](size_t id, const FieldPiece& piece) {
            const std::optional<FieldType>& type = row.types[id];
            if (!type) return false;
            Converted v = convertPiece(piece.text, type->attr, type->size, kind);
            if (v.state == Converted::Failed) return false;
            if (v.state == Converted::Value && !(dropQuotesOnly && quotesOnly(v.value)))
                out.push_back({row.columns[id], std::move(v.value), row.method, piece, v.cut});
            return true;
        };
        // A false from any piece makes the whole record false. Callers then stop with Rejected and
        // write nothing, whatever was already added to out.
        if (!eachFieldPiece(value, row.ids, [&](qsizetype id, const QString& text) { return add(size_t(id), {row.ids[id], text}); }))
            return false;
    }
    return true;
}

bool AddressWriter::passes(const std::vector<QString>& valueOfColumn) const {
    std::vector<Assignment> set;
    // Uses the insert form with the run rule, so key rows are tested too.
    return assignments(valueOfColumn, WriteKind::Insert, Rule::Run, set);
}

// If the transaction cannot begin, nothing runs and the error is kept. A db::Error from the
// statements or the commit rolls back, keeps the engine's message and returns false.
bool AddressWriter::runWithin(const std::function<void()>& statements) {
    try {
        c_.beginTrans();
    } catch (const db::Error& e) {
        lastError_ = e.message();
        return false;
    }
    try {
        statements();
        c_.commitTrans();
        return true;
    } catch (const db::Error& e) {
        lastError_ = e.message();
        try {
            c_.rollbackTrans();
        } catch (const db::Error&) {  // the engine ended the transaction: the run sees transactionLost
        }
        return false;
    }
}

AddressWriter::Result AddressWriter::insertAddress(int addressNo, const std::vector<QString>& valueOfColumn) {
    // Cleared first, so a Rejected, Nothing or Refused result reports 0 cuts.
    lastCuts_ = 0;
    set_.clear();
    if (!assignments(valueOfColumn, WriteKind::Insert, Rule::Run, set_)) return Result::Rejected;
    // Unlike addAddress, a run does not write an address when every piece was left out.
    if (set_.empty()) return Result::Nothing;
    return insert(addressNo, set_);
}

AddressWriter::Result AddressWriter::addAddress(int addressNo, const std::vector<QString>& valueOfColumn) {
    lastCuts_ = 0;
    set_.clear();
    if (!assignments(valueOfColumn, WriteKind::Insert, Rule::ManualAdd, set_)) return Result::Rejected;
    return insert(addressNo, set_);
}

AddressWriter::Result AddressWriter::insert(int addressNo, const std::vector<Assignment>& set) {
    values_.clear();
    for (const Assignment& a : set) values_.push_back({a.column, a.value});
    try {
        newAddresses_.add(addressNo, values_);
    } catch (const db::Error& e) {
        lastError_ = e.message();
        return Result::Refused;
    }
    // Cuts are counted only once the book took the row.
    lastCuts_ = cutsIn(set);
    return Result::Written;
}

// The fields to write go in one statement; the address is read first only for fields set when blank.
AddressWriter::Result AddressWriter::mergeAddress(int addressNo, const std::vector<QString>& valueOfColumn) {
    lastCuts_ = 0;
    int cuts = 0;
    std::vector<Assignment>& set = set_;
    set.clear();
    if (!assignments(valueOfColumn, WriteKind::Merge, Rule::Run, set)) return Result::Rejected;
    // The method-1 columns are read in one select, in assignment order, and at advances only for
    // them, so each read value lands on its own assignment. For example, with set [A m2, B m1, C
    // m1] the query is select B,C and empty becomes [false, blank B, blank C]. A missing address
    // (eof) counts as blank.
    const bool ok = runWithin([&] {
        std::vector<bool> empty(set.size(), false);
        QStringList whenBlank;
        for (const Assignment& a : set)
            if (a.method == 1) whenBlank << a.column;
        if (!whenBlank.isEmpty()) {
            db::Recordset current =
                c_.query(u"select "_s + whenBlank.join(u',') + u" from address where address_no=?"_s, {addressNo});
            int at = 0;
            for (size_t i = 0; i < set.size(); ++i)
                if (set[i].method == 1) empty[i] = current.eof() || isBlankText(db::valueText(current.value(at++)));
        }
        // A field named twice takes the later value, as one statement per field gave it.
        sql_ = u"update address set "_s;
        params_.clear();
        for (size_t i = 0; i < set.size(); ++i) {
            const Assignment& a = set[i];
            // Only methods 1 and 2 are written; cuts count only the values actually set.
            if (a.method == 2 || (a.method == 1 && empty[i])) {
                if (!params_.isEmpty()) sql_ += u',';
                sql_ += a.column + u"=?"_s;
                params_ << a.value;
                if (a.cut) ++cuts;
            }
        }
        // With nothing to set the UPDATE is skipped, but UPDATE_DATE is still written for the
        // matched address.
        if (!params_.isEmpty()) {
            sql_ += u" where address_no=?"_s;
            params_ << addressNo;
            c_.execute(sql_, params_);
        }
        c_.execute(u"update address_info set update_date=? where address_no=?"_s, {today_.text(), addressNo});
    });
    if (!ok) return Result::Refused;
    lastCuts_ = cuts;
    return Result::Written;
}

AddressWriter::Result AddressWriter::overwriteAddress(int addressNo, const std::vector<QString>& valueOfColumn,
                                                      std::vector<FieldPiece>* written) {
    lastCuts_ = 0;
    std::vector<Assignment> set;
    if (!assignments(valueOfColumn, WriteKind::Merge, Rule::ManualMerge, set)) return Result::Rejected;
    // Here an empty set writes nothing and returns Nothing, unlike addAddress.
    if (set.empty()) return Result::Nothing;
    std::vector<addressstore::NewAddressWriter::Value> values;
    for (const Assignment& a : set) values.push_back({a.column, a.value});
    const bool ok = runWithin([&] { addressstore::writeColumns(c_, addressNo, values); });
    if (!ok) return Result::Refused;
    lastCuts_ = cutsIn(set);
    // written is appended to, never cleared, and only after the commit succeeded.
    if (written)
        for (const Assignment& a : set) written->push_back(a.piece);
    return Result::Written;
}

qint64 readAddressCounter(db::Connection& c) {
    // A book without a SEQNO row gets one with every counter 0, and the counter read is then 0.
    if (c.scalar(u"select count(*) from seqno"_s).toLongLong() == 0) {
        c.execute(u"insert into seqno values('00000000',0,0,0,0,0,0,0,0,0,0,0,0,0)"_s);
        return 0;
    }
    return c.scalar(u"select address from seqno"_s).toLongLong();
}

}  // namespace xfer
