// The automatic import and merge runs (default 100,000 records), each in a process of its own, beside
// the sqlite3 program doing the plain equivalent, also in a process of its own: import N CP932 CSV rows
// (12 fields) into an empty book; merge N rows keyed on two fields into a book of N addresses, half of
// them matching. Both sides count their process start; the rounds take turns and alternate which side
// goes first; the best of each counts. The ratio run / sqlite3 and each side's peak memory are printed.
#include "bench/ChildRun.h"
#include "bench/SampleAddressCsv.h"
#include "bench/TimeLimit.h"
#include "bench/XferSides.h"
#include "lm_dataxfer/TransferRun.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr double kImportGoal = 2.0, kMergeGoal = 3.0, kMemoryGoalMiB = 300.0;
bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

struct Side {
    childrun::Timed best;
    qint64 check = -1;
};

// One side's round: a fresh copy of the book, the command, the number it printed last.
void runSide(Side& side, const QStringList& command, const QString& fromBook, const QString& target, const QString& out) {
    copyFile(fromBook, target);
    const childrun::Timed t = childrun::runProcess(command, out);
    QFile f(out);
    qint64 check = -1;
    if (t.ok && f.open(QIODevice::ReadOnly)) check = f.readAll().trimmed().split('\n').last().toLongLong();
    std::printf("  %-8s %7.2f s  %7.1f MiB%s\n", QFileInfo(command.value(0)).fileName() == u"sh"_s ? "sqlite3" : "run",
                t.seconds, t.peakMiB, t.ok ? "" : "  FAILED");
    std::fflush(stdout);
    if (!t.ok) return;
    childrun::keepBest(side.best, t);
    side.check = check;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const auto mode = qstrcmp(argv[2], "import") == 0 ? xfer::ImportMode : xfer::MergeMode;
        const QString csv = QString::fromLocal8Bit(argv[4]);
        return xferside::runChild(mode, QString::fromLocal8Bit(argv[3]), csv, QFileInfo(csv).completeBaseName() + u"#csv"_s);
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    // A million rows take minutes a side on a loaded machine.
    benchlimit::start("lm_bench_xfer_run", 600 + rows / 1000 * rounds);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("LUMARO_BENCH_KEEP")) {  // the books and the lists stay, for a profiler
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toUtf8());
    QDir().mkpath(dir.filePath(u"home/data"_s));
    testing_books::makeBook(dir, u"empty.lmdb"_s, addresslist::fields());
    const QString emptyBook = dir.filePath(u"empty.lmdb"_s), work = dir.path();
    const QString importCsv = dir.filePath(u"list.csv"_s), mergeCsv = dir.filePath(u"merge.csv"_s);
    // The merge list: its first half the book's addresses (rows/2 .. rows-1, other values), its second
    // half new ones.
    if (!addresslist::writeCsv(importCsv, 0, rows, 0) || !addresslist::writeCsv(mergeCsv, rows / 2, rows, 1)) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    // The book of N addresses, made by sqlite3 (the run's import gives the same numbers and values).
    const QString fullBook = dir.filePath(u"full.lmdb"_s), target = dir.filePath(u"target.lmdb"_s);
    const QString out = dir.filePath(u"out.txt"_s), self = QCoreApplication::applicationFilePath();
    Side made;
    runSide(made, xferside::sqliteCommand(xfer::ImportMode, fullBook, importCsv, work), emptyBook, fullBook, out);
    if (made.check != rows) {
        std::fprintf(stderr, "the book of %d addresses was not made\n", rows);
        return 1;
    }
    std::printf("%d rows x 12 fields, merge keyed on MAIL1 and TEL into a book of %d, half matching; %d rounds\n",
                rows, rows, rounds);

    Side oursImport, sqlImport, oursMerge, sqlMerge;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst)
                runSide(oursImport, {self, u"--child"_s, u"import"_s, target, importCsv}, emptyBook, target, out);
            else
                runSide(sqlImport, xferside::sqliteCommand(xfer::ImportMode, target, importCsv, work), emptyBook, target, out);
        }
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst)
                runSide(oursMerge, {self, u"--child"_s, u"merge"_s, target, mergeCsv}, fullBook, target, out);
            else
                runSide(sqlMerge, xferside::sqliteCommand(xfer::MergeMode, target, mergeCsv, work), fullBook, target, out);
        }
    }
    const double importRatio = oursImport.best.seconds / sqlImport.best.seconds;
    const double mergeRatio = oursMerge.best.seconds / sqlMerge.best.seconds;
    const double peak = std::max(oursImport.best.peakMiB, oursMerge.best.peakMiB);
    std::printf("import: run %.2f s (%.1f MiB), sqlite3 %.2f s (%.1f MiB), ratio %.2f (goal <= %.0f)\n",
                oursImport.best.seconds, oursImport.best.peakMiB, sqlImport.best.seconds, sqlImport.best.peakMiB,
                importRatio, kImportGoal);
    std::printf("merge:  run %.2f s (%.1f MiB), sqlite3 %.2f s (%.1f MiB), ratio %.2f (goal <= %.0f)\n",
                oursMerge.best.seconds, oursMerge.best.peakMiB, sqlMerge.best.seconds, sqlMerge.best.peakMiB,
                mergeRatio, kMergeGoal);
    std::printf("peak memory of the run's process: %.1f MiB (goal < %.0f)\n", peak, kMemoryGoalMiB);
    const qint64 half = rows - rows / 2;
    if (oursImport.check != rows || sqlImport.check != rows || oursMerge.check != half || sqlMerge.check != half) {
        std::fprintf(stderr, "results differ: import %lld / %lld, merge %lld / %lld (expected %d, %lld)\n",
                     oursImport.check, sqlImport.check, oursMerge.check, sqlMerge.check, rows, half);
        return 1;
    }
    const bool met = importRatio <= kImportGoal && mergeRatio <= kMergeGoal && peak < kMemoryGoalMiB;
    std::printf("%s\n", met ? "goals met" : "GOALS NOT MET");
    return met ? 0 : 2;
}
