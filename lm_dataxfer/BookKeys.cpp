/*
 * Builds and searches an in-memory index of the book's address keys. load reads ADDRESS_NO and the
 * key columns of every address, hashes each tuple through mixPart into two 64-bit values, and
 * sorts the entries in steps so the caller can serve its window in between. find hashes the wanted
 * tuple the same way and binary-searches it. foldCase_ is set by load and read by hashOf, so find
 * gives results only after a load with the same column order.
 */
#include "lm_dataxfer/BookKeys.h"

#include "platform/db/Connection.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xfer {

namespace {

// One value as a tagged, length-prefixed part fed to both hashes, so that no two tuples share a key by
// accident. Texts are hashed where they stand: a copy only to fold the case.
void mixPart(size_t& hi, size_t& lo, const QVariant& v, bool foldCase) {
    // Tags: '0' for Null, '1' for numbers and Booleans, '2' for text and anything else. A Null
    // therefore never equals an empty text.
    char16_t tag = u'2';
    QString copy;
    QStringView body;
    if (v.isNull()) {
        tag = u'0';
    } else {
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double: {
                const double d = v.toDouble();
                tag = u'1';
                // Seventeen significant digits give each double one text, so int 3, double 3.0 and
                // true against 1 agree. -0.0 is mapped to 0.0 so both zeros hash alike.
                copy = QString::number(d == 0.0 ? 0.0 : d, 'g', 17);
                body = copy;
                break;
            }
            case QMetaType::QString:
                // Text is viewed in place, without a copy.
                body = *static_cast<const QString*>(v.constData());
                break;
            default:
                copy = v.toString();
                body = copy;
        }
        // A copy is made only when an ASCII capital is present: "Tokyo" hashes as "tokyo", while
        // non-ASCII letters are left as they are.
        if (tag == u'2' && foldCase) {  // NOCASE folds ASCII letters only
            const auto upper = std::find_if(body.begin(), body.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
            if (upper != body.end()) {
                if (copy.isEmpty()) copy = body.toString();
                for (QChar& c : copy)
                    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
                body = copy;
            }
        }
    }
    const qsizetype n = body.size();
    // The length goes in as three 16-bit parts after the tag, so ("ab","c") and ("a","bc") feed
    // different sequences. For example, "ab" as text gives the head {'2',2,0,0}.
    const char16_t head[] = {tag, char16_t(n & 0xffff), char16_t((n >> 16) & 0xffff), char16_t((n >> 32) & 0xffff)};
    hi = qHash(body, qHash(QStringView(head, 4), hi));
    lo = qHash(body, qHash(QStringView(head, 4), lo));
}

}  // namespace

bool BookKeys::load(db::Connection& c, const QStringList& ids, const QStringList& attrs, const std::function<bool()>& serve) {
    addresses_.clear();
    foldCase_.clear();
    const auto go = [&] { return !serve || serve(); };
    const auto stopped = [this] {
        // Swapping with an empty vector releases the memory; clear alone would keep it.
        std::vector<Entry>().swap(addresses_);
        return false;
    };
    QStringList columns{u"ADDRESS_NO"_s};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        columns << u'"' + ids[i] + u'"';
        // Case is folded for ATTR T and M, the text columns.
        foldCase_.push_back(attrs[i] == u"T"_s || attrs[i] == u"M"_s);
    }
    std::vector<QVariant> values(size_t(ids.size()));
    qint64 row = 0;
    for (db::Recordset rs = c.query(u"SELECT "_s + columns.join(u',') + u" FROM ADDRESS"_s); !rs.eof(); rs.moveNext()) {
        // Column 0 is ADDRESS_NO, so key i is read from column i+1.
        for (int i = 0; i < int(values.size()); ++i) values[size_t(i)] = rs.value(i + 1);
        Entry e = hashOf(values);
        e.row = row++;
        e.addressNo = rs.value(0).toInt();
        addresses_.push_back(e);
        if (row % 1024 == 0 && !go()) return stopped();
    }
    // Sorted in runs of a few milliseconds each, then merged a pair of runs at a time, serving in between.
    constexpr size_t kRun = size_t(1) << 15;
    const size_t n = addresses_.size();
    const auto at = [this](size_t i) { return addresses_.begin() + qsizetype(i); };
    for (size_t i = 0; i < n; i += kRun) {
        // Runs of 32768 entries are sorted first. With n=100000, for example, the runs start at 0,
        // 32768, 65536 and 98304; width 32768 merges the first two pairs, width 65536 merges
        // [0,65536) with [65536,100000), and width 131072 ends the loop. Ties in hash keep table
        // order by row, so find lists addresses in table order.
        std::sort(at(i), at(std::min(i + kRun, n)));
        if (!go()) return stopped();
    }
    for (size_t width = kRun; width < n; width *= 2)
        for (size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(at(i), at(i + width), at(std::min(i + 2 * width, n)));
            if (!go()) return stopped();
        }
    addresses_.shrink_to_fit();
    return true;
}

const std::vector<int>& BookKeys::find(const std::vector<QVariant>& values) const {
    found_.clear();
    Entry key = hashOf(values);
    // Row -1 sorts before every stored entry with the same hash, so lower_bound lands on the first
    // match.
    key.row = -1;
    for (auto it = std::lower_bound(addresses_.begin(), addresses_.end(), key);
         it != addresses_.end() && it->hi == key.hi && it->lo == key.lo; ++it)
        found_.push_back(it->addressNo);
    return found_;
}

// Two independent 64-bit hashes of the tuple's tagged form.
BookKeys::Entry BookKeys::hashOf(const std::vector<QVariant>& values) const {
    // Fixed seeds make load and find hash the same tuple alike. A value beyond the loaded ids is
    // hashed without case folding.
    size_t hi = size_t(0x243f6a8885a308d3u), lo = size_t(0x13198a2e03707344u);
    for (size_t i = 0; i < values.size(); ++i) mixPart(hi, lo, values[i], i < foldCase_.size() && foldCase_[i]);
    Entry e;
    e.hi = quint64(hi);
    e.lo = quint64(lo);
    return e;
}

}  // namespace xfer
