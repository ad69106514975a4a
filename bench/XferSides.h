#pragma once

// The two sides of the transfer benchmarks: the automatic import or merge run on a book (in the child
// process), and the sqlite3 program doing the plain equivalent from a CSV list.
#include "bench/ChildRun.h"
#include "lm_dataxfer/TransferRun.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace xferside {

// Import within 2x and merge within 3x of sqlite3; the run's process under 300 MiB at any size; its window
// served at least every 0.1 s up to its commit (the run served as the window serves it).
constexpr double kImportGoal = 2.0, kMergeGoal = 3.0, kMemoryGoalMiB = 300.0, kUnservedGoalMs = 100.0;

// The run of a list of the benchmark book's twelve columns (SampleAddressCsv.h), its first row the column
// names: an import keyed on MAIL1, a merge keyed on MAIL1 and TEL. `table` names the source's table as the
// reader does ("<name>#csv", "<sheet>$"). Prints the longest time the run went without serving its window up
// to its last turn and the time from there to its end ("unserved <ms> ending <ms>"), then the addresses
// (import) or the addresses updated (merge), and returns 0 when the run committed.
int runChild(xfer::TransferMode mode, const QString& bookPath, const QString& source, const QString& table);

// iconv, then sqlite3: the CP932 CSV into a staging table, then INSERT … SELECT (import) or an index on
// the two keys and UPDATE … FROM (merge), printing the same count as runChild. The command for a child
// process; its script is written into work.
QStringList sqliteCommand(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work);

// The benchmark's folder (kept, and named, when LUMARO_BENCH_KEEP is set, for a profiler): the program's
// home in it (LUMARO_HOME, with its data folder) and an empty book of the twelve fields, whose path it returns.
QString prepareFolder(QTemporaryDir& dir);

// One side's turns: the rounds' timings and the count it printed last.
struct Side {
    childrun::Rounds rounds;
    qint64 check = -1;
    double unservedMs = 0;  // the run's longest time without serving its window, over the turns
    double endingMs = 0;    // from its last turn to its end (the commit), the longest
};

// One turn: a fresh copy of fromBook at target, then the command; what it printed last is its count.
void turn(const char* name, Side& side, const QStringList& command, const QString& fromBook, const QString& target,
          const QString& out);

// The book of `rows` addresses at fullBook, made by sqlite3 importing csv into a copy of emptyBook (the run's
// import gives the same numbers and values); false, said on stderr, when it was not made.
bool makeFullBook(const QString& csv, int rows, const QString& emptyBook, const QString& fullBook, const QString& work,
                  const QString& out);

// The commands of a comparison: the run's and sqlite3's import (into emptyBook's copy) and merge (into
// fullBook's copy).
struct Commands {
    QStringList runImport, sqliteImport, runMerge, sqliteMerge;
    QString emptyBook, fullBook;
};

// The rounds (taking turns, alternating which side goes first; the best of each counts), then the report:
// the times, peaks and ratios against the goals. Returns the benchmark's exit code: 1 when a side failed in
// every round or a count is not the one expected (imported addresses, merged ones), 2 when a goal is
// missed, else 0.
int compare(const Commands& commands, int rounds, const QString& target, const QString& out, qint64 imported,
            qint64 merged);

}  // namespace xferside
