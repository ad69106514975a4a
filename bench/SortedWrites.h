#pragma once

// The writes that follow sorting: a book of `count` addresses sorted in the main window by six columns
// both ways beside the same book never sorted, each round on fresh copies of both (taking turns): a
// delete of 10,000 selected rows, an import of 100,000 addresses and, with `merge`, a merge of `count`
// rows. Prints the medians and the ratios sorted / never sorted; returns 1 on a wrong result, 3 when a goal
// is missed (the sorted book's schema or size changed, a write over 1.1x), else 0.
namespace sortedwrites {

int run(int count, int rounds, bool merge);

}  // namespace sortedwrites
