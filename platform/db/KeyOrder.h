#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

#include <optional>

namespace db {

// The whole numbers the first column of `members` yields, in the order "ORDER BY <value> [DESC], <number>"
// gives them, where each number's value is the second column of the row of `values` whose first column is
// that number (Null when there is none), compared under `collation`: Nulls, numbers, texts, blobs (the
// other way round descending), equal values by number, ascending both ways. Both queries are read in their
// own order and joined and sorted here, instead of the engine looking each number up in `values` and
// sorting the joined rows: half the time or less on long lists.
// Only "BINARY" and "NOCASE", on a database that stores UTF-8, with each number at most once in `values`;
// otherwise std::nullopt, for the caller to let the engine join and sort.
std::optional<QList<int>> sortedNumbers(Connection& c, const QString& members, const QString& values,
                                        const QString& collation, bool descending);

}  // namespace db
