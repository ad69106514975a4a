#include "platform/db/KeyOrder.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace db {

namespace {

// The engine's order of storage classes: Null, numbers (whole and real together), text, blob.
enum Rank : unsigned char { kNull, kNumber, kText, kBlob };

struct Entry {
    quint64 prefix = 0;  // text and blobs: the first eight (folded) bytes, big-endian, zero-padded
    union {
        qint64 whole = 0;
        double real;
    };
    qsizetype offset = 0;  // text and blobs: the (folded) bytes in the arena
    quint32 length = 0;
    int number = 0;
    int times = 1;  // how often the number is a member
    Rank rank = kNull;
    bool isReal = false;
};

// NOCASE folds ASCII letters only, byte by byte, as the engine's collating function does.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

quint64 prefixOf(const char* bytes, qsizetype length) {
    quint64 p = 0;
    for (int i = 0; i < 8; ++i) p = p << 8 | (i < length ? static_cast<unsigned char>(bytes[i]) : 0u);
    return p;
}

// Whole against real exactly: a long double holds every 64-bit whole number.
int compareNumbers(const Entry& a, const Entry& b) {
    if (!a.isReal && !b.isReal) return a.whole < b.whole ? -1 : a.whole > b.whole;
    const long double x = a.isReal ? static_cast<long double>(a.real) : static_cast<long double>(a.whole);
    const long double y = b.isReal ? static_cast<long double>(b.real) : static_cast<long double>(b.whole);
    return x < y ? -1 : x > y;
}

// Where each number's value is among the values read: a table over the numbers' range when they are dense
// enough (addresses numbered from 1), a hash otherwise. False when a number comes twice.
class ValueIndex {
public:
    bool build(const std::vector<Entry>& values) {
        if (values.empty()) return true;
        const auto [low, high] = std::minmax_element(values.begin(), values.end(),
                                                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
        low_ = low->number;
        const qint64 span = static_cast<qint64>(high->number) - low_ + 1;
        dense_ = span <= 4 * static_cast<qint64>(values.size()) + 1024;
        if (dense_) slots_.assign(static_cast<size_t>(span), -1);
        for (size_t i = 0; i < values.size(); ++i) {
            const int at = static_cast<int>(i);
            if (dense_) {
                int& slot = slots_[static_cast<size_t>(values[i].number - low_)];
                if (slot >= 0) return false;
                slot = at;
            } else if (!sparse_.emplace(values[i].number, at).second) {
                return false;
            }
        }
        return true;
    }
    int find(int number) const {
        if (!dense_) {
            const auto it = sparse_.find(number);
            return it == sparse_.end() ? -1 : it->second;
        }
        const qint64 at = static_cast<qint64>(number) - low_;
        return at >= 0 && at < static_cast<qint64>(slots_.size()) ? slots_[static_cast<size_t>(at)] : -1;
    }

private:
    bool dense_ = true;
    int low_ = 0;
    std::vector<int> slots_;
    std::unordered_map<int, int> sparse_;
};

}  // namespace

std::optional<QList<int>> sortedNumbers(Connection& c, const QString& members, const QString& values,
                                        const QString& collation, bool descending) {
    const bool nocase = collation == QStringLiteral("NOCASE");
    if (!nocase && collation != QStringLiteral("BINARY")) return std::nullopt;
    // Text compares as the bytes the engine stores: UTF-8 here, or another order altogether.
    if (c.scalar(QStringLiteral("PRAGMA encoding")).toString() != QStringLiteral("UTF-8")) return std::nullopt;

    std::vector<Entry> known;
    QByteArray arena;
    Recordset rs = c.query(values);
    // Counted first (the engine counts a table's rows without reading them) so that the lists are made
    // once: on a million rows, growing them cost more than reading the values.
    const qint64 expected = rs.count();
    known.reserve(static_cast<size_t>(expected));
    arena.reserve(expected * 24);
    for (; !rs.eof(); rs.moveNext()) {
        // A Null or another kind of number never equals a member's whole number.
        if (rs.storedType(0) != Recordset::Stored::Integer) continue;
        const qint64 number = rs.integer(0);
        if (number < INT_MIN || number > INT_MAX) continue;
        Entry e;
        e.number = static_cast<int>(number);
        const Recordset::Stored type = rs.storedType(1);
        switch (type) {
            case Recordset::Stored::Null:
                break;
            case Recordset::Stored::Integer:
                e.rank = kNumber;
                e.whole = rs.integer(1);
                break;
            case Recordset::Stored::Real:
                e.rank = kNumber;
                e.isReal = true;
                e.real = rs.real(1);
                break;
            case Recordset::Stored::Text:
            case Recordset::Stored::Blob: {
                const bool text = type == Recordset::Stored::Text;
                const QByteArrayView bytes = rs.storedBytes(1);
                e.rank = text ? kText : kBlob;
                e.offset = arena.size();
                e.length = static_cast<quint32>(bytes.size());
                arena.append(bytes);
                char* stored = arena.data() + e.offset;
                if (text && nocase) std::transform(stored, stored + bytes.size(), stored, folded);
                e.prefix = prefixOf(stored, bytes.size());
                break;
            }
        }
        known.push_back(e);
    }
    ValueIndex index;
    if (!index.build(known)) return std::nullopt;

    // How often each value's number is a member; members without a value are Nulls.
    std::vector<int> times(known.size(), 0);
    std::vector<int> nulls;
    for (rs = c.query(members); !rs.eof(); rs.moveNext()) {
        const int number = static_cast<int>(rs.integer(0));
        const int at = index.find(number);
        if (at < 0)
            nulls.push_back(number);
        else
            ++times[static_cast<size_t>(at)];
    }
    // Only the members' values are sorted; Nulls all tie, so they go by number alone.
    size_t kept = 0;
    for (size_t i = 0; i < known.size(); ++i) {
        if (!times[i]) continue;
        if (known[i].rank == kNull) {
            nulls.insert(nulls.end(), static_cast<size_t>(times[i]), known[i].number);
            continue;
        }
        known[i].times = times[i];
        known[kept++] = known[i];  // in place: a second list of a million would cost more than it saves
    }
    known.resize(kept);
    std::vector<Entry>& entries = known;
    std::vector<int>().swap(times);
    std::sort(nulls.begin(), nulls.end());

    const char* bytes = arena.constData();
    const auto compareValues = [bytes](const Entry& a, const Entry& b) {
        if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
        switch (a.rank) {
            case kNull: return 0;
            case kNumber: return compareNumbers(a, b);
            default: break;
        }
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        const int common = std::memcmp(bytes + a.offset, bytes + b.offset, std::min(a.length, b.length));
        if (common) return common;
        return a.length < b.length ? -1 : a.length > b.length;
    };
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int order = compareValues(a, b);
        if (order) return descending ? order > 0 : order < 0;
        return a.number < b.number;
    });

    QList<int> numbers;
    numbers.reserve(static_cast<qsizetype>(entries.size() + nulls.size()));
    if (!descending) numbers.append(QList<int>(nulls.begin(), nulls.end()));
    for (const Entry& e : entries)
        for (int i = 0; i < e.times; ++i) numbers << e.number;
    if (descending) numbers.append(QList<int>(nulls.begin(), nulls.end()));
    return numbers;
}

}  // namespace db
