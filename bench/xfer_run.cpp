// The automatic import and merge runs (default 100,000 records), each in a process of its own, beside
// the sqlite3 program doing the plain equivalent, also in a process of its own: import N CP932 CSV rows
// (12 fields) into an empty book; merge N rows keyed on two fields into a book of N addresses, half of
// them matching. Both sides count their process start; the rounds take turns and alternate which side
// goes first; the best of each counts. The ratio run / sqlite3 and each side's peak memory are printed.
#include "bench/ChildRun.h"
#include "bench/SampleAddressCsv.h"
#include "bench/TimeLimit.h"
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
const QStringList& kIds = addresslist::fieldIds();

xfer::RunJob makeJob(xfer::TransferMode mode, const QString& csv, db::Connection& book) {
    xfer::RunJob job;
    job.mode = mode;
    job.sources = {csv};
    job.headerFlags.setHasHeader(csv, QFileInfo(csv).completeBaseName() + u"#csv"_s, true);
    job.errorFileName = u"20050131060553.CSV"_s;
    job.errorFilePath = QDir(qEnvironmentVariable("LUMARO_HOME")).filePath(u"data/"_s + job.errorFileName);
    for (db::Recordset rs = book.query(u"select field_id,field_name,field_size,attr from FIELD"_s); !rs.eof(); rs.moveNext()) {
        const int size = rs.value(2).toInt();
        job.fields.push_back({rs.text(u"FIELD_NAME"_s), rs.text(u"FIELD_ID"_s), QString::number(size > 0 ? size : 2000),
                              rs.text(u"ATTR"_s), u"0"_s});
    }
    for (const QString& id : kIds) {
        xfer::MappingRow r;
        r.names = id;
        r.ids = id;
        r.key = mode == xfer::ImportMode ? (id == u"MAIL1"_s ? u"-1"_s : u"0"_s)
                                         : (id == u"MAIL1"_s || id == u"TEL"_s ? u"-1"_s : u"0"_s);
        job.mapping.push_back(r);
    }
    return job;
}

// The run itself, in the child process: prints the addresses (import) or the addresses updated (merge)
// and exits 0 when the run committed.
int runChild(xfer::TransferMode mode, const QString& bookPath, const QString& csv) {
    db::Connection book(db::makeConnectionString(bookPath, u"pw"_s));
    xfer::TransferSession session;
    xfer::TransferRun run(session, book, makeJob(mode, csv, book), {});
    if (run.run() != xfer::TransferRun::Outcome::Completed) return 1;
    const qint64 check = mode == xfer::ImportMode
                             ? book.scalar(u"select count(*) from address"_s).toLongLong()
                             : book.scalar(u"select count(*) from address_info where update_date is not null"_s).toLongLong();
    std::printf("%lld\n", check);
    return 0;
}

// iconv, then sqlite3: the CSV into a staging table, then INSERT … SELECT (import) or an index on the
// two keys and UPDATE … FROM (merge). The command for a child process; the script is written to work.
QStringList sqliteCommand(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work) {
    const QString converted = QDir(work).filePath(u"converted.csv"_s);
    QString columns, select, sets;
    for (int i = 0; i < kIds.size(); ++i) {
        columns += u',' + kIds[i];
        select += u",nullif(c%1,'')"_s.arg(i);
        sets += (i ? u","_s : QString()) + kIds[i] + u"=nullif(s.c%1,'')"_s.arg(i);
    }
    QString staging = u"create temp table staging(c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11);\n"
                      u".import --csv --skip 1 "_s + converted + u" staging\n"_s;
    QString script = u"begin;\n"_s + staging;
    if (mode == xfer::ImportMode) {
        script += u"insert into address(address_no"_s + columns + u") select rowid"_s + select + u" from staging;\n"_s +
                  u"insert into address_info(address_no,mark,create_date) select rowid,0,'2026/12/15' from staging;\n"_s +
                  u"update seqno set address=(select max(address_no) from address);\n"_s;
    } else {
        script += u"create index if not exists bench_keys on address(MAIL1,TEL);\n"_s
                  u"update address set "_s + sets + u" from staging s where address.MAIL1=s.c7 and address.TEL=s.c6;\n"_s +
                  u"update address_info set update_date='2026/12/15' where address_no in "
                  u"(select a.address_no from address a join staging s on a.MAIL1=s.c7 and a.TEL=s.c6);\n"_s;
    }
    script += u"commit;\nselect "_s +
              (mode == xfer::ImportMode ? u"count(*) from address;"_s
                                        : u"count(*) from address_info where update_date is not null;"_s) + u'\n';
    const QString scriptPath = QDir(work).filePath(mode == xfer::ImportMode ? u"import.sql"_s : u"merge.sql"_s);
    QFile f(scriptPath);
    if (f.open(QIODevice::WriteOnly)) f.write(script.toUtf8());
    return {u"/bin/sh"_s, u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" > \"$2\" && sqlite3 -batch \"$3\" < \"$4\""_s, u"sh"_s,
            csv, converted, bookPath, scriptPath};
}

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
        return runChild(mode, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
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
    runSide(made, sqliteCommand(xfer::ImportMode, fullBook, importCsv, work), emptyBook, fullBook, out);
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
                runSide(sqlImport, sqliteCommand(xfer::ImportMode, target, importCsv, work), emptyBook, target, out);
        }
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst)
                runSide(oursMerge, {self, u"--child"_s, u"merge"_s, target, mergeCsv}, fullBook, target, out);
            else
                runSide(sqlMerge, sqliteCommand(xfer::MergeMode, target, mergeCsv, work), fullBook, target, out);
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
