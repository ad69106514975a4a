#pragma once

// The two sides of the transfer benchmarks: the automatic import or merge run on a book (in the child
// process), and the sqlite3 program doing the plain equivalent from a CSV list.
#include "lm_dataxfer/TransferRun.h"

#include <QString>
#include <QStringList>

namespace xferside {

// The run of a list of the benchmark book's twelve columns (SampleAddressCsv.h), its first row the column
// names: an import keyed on MAIL1, a merge keyed on MAIL1 and TEL. `table` names the source's table as the
// reader does ("<name>#csv", "<sheet>$"). Prints the addresses (import) or the addresses updated (merge)
// and returns 0 when the run committed.
int runChild(xfer::TransferMode mode, const QString& bookPath, const QString& source, const QString& table);

// iconv, then sqlite3: the CP932 CSV into a staging table, then INSERT … SELECT (import) or an index on
// the two keys and UPDATE … FROM (merge), printing the same count as runChild. The command for a child
// process; its script is written into work.
QStringList sqliteCommand(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work);

}  // namespace xferside
