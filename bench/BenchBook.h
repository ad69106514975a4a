#pragma once

// The book the grid benchmarks open: N addresses with six fields, numbered 1..N in the order they are
// written, as the program numbers them.
#include <QString>
#include <QTemporaryDir>

namespace benchbook {

// Builds dir/bench<count>.lmdb and returns its path.
QString makeBook(const QTemporaryDir& dir, int count);
// The resident memory of this process.
double residentMiB();

}  // namespace benchbook
