#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {
class Connection;
}

namespace xfer {

// The key fields of every address, read once at the start of a run: the book does not change while
// the sources are read, so a record's candidates are found in memory instead of by a query per record.
// Equal means what the engine's "=" on those columns means: text ignoring the case of ASCII letters
// (the columns' NOCASE), numbers and Booleans by value, dates by their stored text; a Null value
// matches only a Null field (an empty text does not).
class BookKeys {
public:
    // ids: validated column names of ADDRESS; attrs: their ATTR. Throws db::Error when the book
    // cannot be read.
    void load(db::Connection& c, const QStringList& ids, const QStringList& attrs);
    // The addresses (ADDRESS_NO, in table order) whose key fields equal values (one per id, keyValue's
    // form: Null, double, bool, or text).
    const std::vector<int>& find(const std::vector<QVariant>& values) const;

private:
    QString keyOf(const std::vector<QVariant>& values) const;

    std::vector<bool> foldCase_;
    QHash<QString, std::vector<int>> addresses_;
};

}  // namespace xfer
