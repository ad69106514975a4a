#include "lm_dataxfer/AddressWrites.h"

#include "addressbook/basSqlField.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xfer {

AddressWriter::AddressWriter(db::Connection& c, const std::vector<MappingRow>& mapping,
                             const std::vector<FieldRow>& fields)
    : c_(c), mapping_(mapping) {
    for (const MappingRow& row : mapping) ids_.push_back(row.ids.isEmpty() ? QStringList() : row.ids.split(u','));
    const QSet<QString> bookIds = basSqlField::FieldIdSet(c);
    for (const FieldRow& f : fields) {
        if (!basSqlField::IsBookField(bookIds, f.id) || types_.contains(f.id.toUpper())) continue;
        const int size = f.size.trimmed().toInt();
        types_.insert(f.id.toUpper(), {f.attr, size > 0 ? size : 2000});
    }
}

namespace {

// Nothing but blanks and single quotes: what an empty text quoted for a statement looked like.
bool quotesOnly(const QVariant& value) {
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
    for (size_t r = 0; r < mapping_.size(); ++r) {
        const MappingRow& row = mapping_[r];
        if (row.names.isEmpty()) continue;
        const int method = row.method.trimmed().toInt();
        if (kind == WriteKind::Merge && row.key.trimmed().toInt() != 0) continue;
        if (rule == Rule::ManualMerge && method != 2) continue;
        const bool dropQuotesOnly = rule == Rule::ManualMerge || (rule == Rule::ManualAdd && ids_[r].size() == 1);
        const QString value = r < valueOfColumn.size() ? valueOfColumn[r] : QString();
        for (const FieldPiece& piece : fieldPieces(value, ids_[r])) {
            const auto type = types_.constFind(piece.fieldId.toUpper());
            if (type == types_.cend()) return false;
            const Converted v = convertPiece(piece.text, type->attr, type->size, kind);
            if (v.state == Converted::Failed) return false;
            if (v.state == Converted::Value && !(dropQuotesOnly && quotesOnly(v.value)))
                out.push_back({u'"' + piece.fieldId + u'"', v.value, method, piece, v.cut});
        }
    }
    return true;
}

bool AddressWriter::passes(const std::vector<QString>& valueOfColumn) const {
    std::vector<Assignment> set;
    return assignments(valueOfColumn, WriteKind::Insert, Rule::Run, set);
}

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
    lastCuts_ = 0;
    std::vector<Assignment> set;
    if (!assignments(valueOfColumn, WriteKind::Insert, Rule::Run, set)) return Result::Rejected;
    if (set.empty()) return Result::Nothing;
    return insert(addressNo, set);
}

AddressWriter::Result AddressWriter::addAddress(int addressNo, const std::vector<QString>& valueOfColumn) {
    lastCuts_ = 0;
    std::vector<Assignment> set;
    if (!assignments(valueOfColumn, WriteKind::Insert, Rule::ManualAdd, set)) return Result::Rejected;
    return insert(addressNo, set);
}

AddressWriter::Result AddressWriter::insert(int addressNo, const std::vector<Assignment>& set) {
    QString columns = u"address_no"_s, marks = u"?"_s;
    db::Params params{addressNo};
    for (const Assignment& a : set) {
        columns += u',' + a.column;
        marks += u",?"_s;
        params << a.value;
    }
    // Two statements, so no savepoint: a refused ADDRESS row leaves nothing, and a refused ADDRESS_INFO
    // row takes its ADDRESS row back out.
    try {
        c_.execute(u"insert into address("_s + columns + u") values("_s + marks + u')', params);
    } catch (const db::Error& e) {
        lastError_ = e.message();
        return Result::Refused;
    }
    try {
        c_.execute(u"insert into address_info(address_no,mark,create_date) values(?,0,?)"_s,
                   {addressNo, QDate::currentDate()});
    } catch (const db::Error& e) {
        lastError_ = e.message();
        try {
            c_.execute(u"delete from address where address_no=?"_s, {addressNo});
        } catch (const db::Error&) {  // the engine ended the transaction: the run sees transactionLost
        }
        return Result::Refused;
    }
    lastCuts_ = cutsIn(set);
    return Result::Written;
}

AddressWriter::Result AddressWriter::mergeAddress(int addressNo, const std::vector<QString>& valueOfColumn) {
    lastCuts_ = 0;
    int cuts = 0;
    std::vector<Assignment> set;
    if (!assignments(valueOfColumn, WriteKind::Merge, Rule::Run, set)) return Result::Rejected;
    const bool ok = runWithin([&] {
        if (!set.empty()) {
            QStringList columns;
            for (const Assignment& a : set) columns << a.column;
            std::vector<bool> empty(set.size(), true);
            {
                db::Recordset current =
                    c_.query(u"select "_s + columns.join(u',') + u" from address where address_no=?"_s, {addressNo});
                for (size_t i = 0; i < set.size() && !current.eof(); ++i)
                    empty[i] = isBlankText(db::valueText(current.value(int(i))));
            }
            for (size_t i = 0; i < set.size(); ++i) {
                const Assignment& a = set[i];
                if (a.method == 2 || (a.method == 1 && empty[i])) {
                    c_.execute(u"update address set "_s + a.column + u"=? where address_no=?"_s, {a.value, addressNo});
                    if (a.cut) ++cuts;
                }
            }
        }
        c_.execute(u"update address_info set update_date=? where address_no=?"_s, {QDate::currentDate(), addressNo});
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
    if (set.empty()) return Result::Nothing;
    const bool ok = runWithin([&] {
        for (const Assignment& a : set)
            c_.execute(u"update address set "_s + a.column + u"=? where address_no=?"_s, {a.value, addressNo});
    });
    if (!ok) return Result::Refused;
    lastCuts_ = cutsIn(set);
    if (written)
        for (const Assignment& a : set) written->push_back(a.piece);
    return Result::Written;
}

qint64 readAddressCounter(db::Connection& c) {
    if (c.scalar(u"select count(*) from seqno"_s).toLongLong() == 0) {
        c.execute(u"insert into seqno values('00000000',0,0,0,0,0,0,0,0,0,0,0,0,0)"_s);
        return 0;
    }
    return c.scalar(u"select address from seqno"_s).toLongLong();
}

}  // namespace xfer
