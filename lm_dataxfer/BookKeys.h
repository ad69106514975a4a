#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace xfer {

// The key fields of every address, read once at the start of a run: the book does not change while
// the sources are read, so a record's candidates are found in memory instead of by a query per record.
// Equal means what the engine's "=" on those columns means: text ignoring the case of ASCII letters
// (the columns' NOCASE), numbers and Booleans by value, dates by their stored text; a Null value
// matches only a Null field (an empty text does not). Each address costs a 128-bit hash of its key
// tuple and its number (24 bytes), so that a book of a million addresses takes 24 MB; two different
// tuples share a hash with a chance of about 2^-128.
class BookKeys {
public:
    // ids: validated column names of ADDRESS; attrs: their ATTR. Throws db::Error when the book
    // cannot be read. serve, when given, is called every thousand addresses read and between the steps of
    // their sort (a million take over a second), so that a run's window answers meanwhile; when it returns
    // false the load stops there and returns false, the keys left empty.
    bool load(db::Connection& c, const QStringList& ids, const QStringList& attrs, const std::function<bool()>& serve = {});
    // The addresses (ADDRESS_NO, in table order) whose key fields equal values (one per id, keyValue's
    // form: Null, double, bool, or text). Valid until the next find.
    const std::vector<int>& find(const std::vector<QVariant>& values) const;

private:
    struct Entry {
        quint64 hi = 0, lo = 0;
        qint64 row = 0;  // table order
        int addressNo = 0;
        bool operator<(const Entry& o) const {
            return hi != o.hi ? hi < o.hi : lo != o.lo ? lo < o.lo : row < o.row;
        }
    };
    Entry hashOf(const std::vector<QVariant>& values) const;

    std::vector<bool> foldCase_;
    std::vector<Entry> addresses_;  // sorted by hash, then table order
    mutable std::vector<int> found_;
};

}  // namespace xfer
