// The automatic import and merge runs (default 100,000 records), each in a process of its own, beside
// the sqlite3 program doing the plain equivalent, also in a process of its own: import N CP932 CSV rows
// (12 fields) into an empty book; merge N rows keyed on two fields into a book of N addresses, half of
// them matching. Both sides count their process start; the rounds take turns and alternate which side
// goes first; the best of each counts. The ratio run / sqlite3 and each side's peak memory are printed.
#include "bench/ChildRun.h"
#include "bench/SampleAddressCsv.h"
#include "bench/TimeLimit.h"
#include "bench/XferSides.h"
#include "platform/sources/CsvReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const auto mode = qstrcmp(argv[2], "import") == 0 ? xfer::ImportMode : xfer::MergeMode;
        const QString csv = QString::fromLocal8Bit(argv[4]);
        return xferside::runChild(mode, QString::fromLocal8Bit(argv[3]), csv, sources::textTableName(csv));
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    // A million rows take minutes a side on a loaded machine.
    benchlimit::start("lm_bench_xfer_run", 600 + rows / 1000 * rounds);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString emptyBook = xferside::prepareFolder(dir), work = dir.path();
    const QString importCsv = dir.filePath(u"list.csv"_s), mergeCsv = dir.filePath(u"merge.csv"_s);
    // The merge list: its first half the book's addresses (rows/2 .. rows-1, other values), its second
    // half new ones.
    if (!addresslist::writeCsv(importCsv, 0, rows, 0) || !addresslist::writeCsv(mergeCsv, rows / 2, rows, 1)) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    const QString fullBook = dir.filePath(u"full.lmdb"_s), target = dir.filePath(u"target.lmdb"_s);
    const QString out = dir.filePath(u"out.txt"_s), self = QCoreApplication::applicationFilePath();
    if (!xferside::makeFullBook(importCsv, rows, emptyBook, fullBook, work, out)) return 1;
    std::printf("%d rows x 12 fields, merge keyed on MAIL1 and TEL into a book of %d, half matching; %d rounds\n",
                rows, rows, rounds);

    const xferside::Commands commands{{self, u"--child"_s, u"import"_s, target, importCsv},
                                      xferside::sqliteCommand(xfer::ImportMode, target, importCsv, work),
                                      {self, u"--child"_s, u"merge"_s, target, mergeCsv},
                                      xferside::sqliteCommand(xfer::MergeMode, target, mergeCsv, work),
                                      emptyBook,
                                      fullBook};
    return xferside::compare(commands, rounds, target, out, rows, rows - rows / 2);
}
