// The automatic import and merge runs on 100,000 records, beside the sqlite3 program doing the plain
// equivalent in the same run: import 100,000 CP932 CSV rows (12 fields) into an empty book; merge
// 100,000 rows keyed on two fields into a book of 100,000 addresses, half of them matching. The rounds
// take turns, the best of each counts; the ratio run / sqlite3 and the peak memory are printed.
#include "bench/SampleAddressCsv.h"
#include "bench/TimeLimit.h"
#include "lm_dataxfer/TransferRun.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double kImportGoal = 3.0, kMergeGoal = 5.0, kMemoryGoalMiB = 500.0;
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

struct Timed {
    double seconds = -1;
    qint64 check = -1;  // addresses (import) or addresses updated (merge)
};

Timed runOurs(xfer::TransferMode mode, const QString& bookPath, const QString& csv) {
    QElapsedTimer t;
    t.start();
    db::Connection book(db::makeConnectionString(bookPath, u"pw"_s));
    xfer::TransferRun run(book, makeJob(mode, csv, book), {});
    const xfer::TransferRun::Outcome o = run.run();
    Timed out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    if (o != xfer::TransferRun::Outcome::Completed) return out;
    out.check = mode == xfer::ImportMode
                    ? book.scalar(u"select count(*) from address"_s).toLongLong()
                    : book.scalar(u"select count(*) from address_info where update_date is not null"_s).toLongLong();
    return out;
}

// iconv, then sqlite3: the CSV into a staging table, then INSERT … SELECT (import) or an index on the
// two keys and UPDATE … FROM (merge).
Timed runSqlite(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work) {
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
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(u"/bin/sh"_s, {u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" > \"$2\" && sqlite3 -batch \"$3\""_s, u"sh"_s, csv,
                           converted, bookPath});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    Timed out;
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return out;
    }
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    out.check = p.readAllStandardOutput().trimmed().split('\n').last().toLongLong();
    return out;
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

void keepBest(Timed& best, const Timed& t) {
    if (t.seconds >= 0 && (best.seconds < 0 || t.seconds < best.seconds)) best = t;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_xfer_run", 600);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    QTemporaryDir dir;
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
    const QString fullBook = dir.filePath(u"full.lmdb"_s);
    copyFile(emptyBook, fullBook);
    if (runOurs(xfer::ImportMode, fullBook, importCsv).check != rows) {
        std::fprintf(stderr, "the book of %d addresses was not made\n", rows);
        return 1;
    }
    std::printf("%d rows x 12 fields, merge keyed on MAIL1 and TEL, half matching; %d rounds\n", rows, rounds);

    Timed oursImport, sqlImport, oursMerge, sqlMerge;
    const QString target = dir.filePath(u"target.lmdb"_s);
    for (int round = 0; round < rounds; ++round) {
        copyFile(emptyBook, target);
        keepBest(oursImport, runOurs(xfer::ImportMode, target, importCsv));
        copyFile(emptyBook, target);
        keepBest(sqlImport, runSqlite(xfer::ImportMode, target, importCsv, work));
        copyFile(fullBook, target);
        keepBest(oursMerge, runOurs(xfer::MergeMode, target, mergeCsv));
        copyFile(fullBook, target);
        keepBest(sqlMerge, runSqlite(xfer::MergeMode, target, mergeCsv, work));
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double peak = double(self.ru_maxrss) / 1024.0;
    std::printf("import: run %.2f s, sqlite3 %.2f s, ratio %.2f (goal < %.0f)\n", oursImport.seconds, sqlImport.seconds,
                oursImport.seconds / sqlImport.seconds, kImportGoal);
    std::printf("merge:  run %.2f s, sqlite3 %.2f s, ratio %.2f (goal < %.0f)\n", oursMerge.seconds, sqlMerge.seconds,
                oursMerge.seconds / sqlMerge.seconds, kMergeGoal);
    std::printf("peak memory of the run's process: %.1f MiB (goal < %.0f)\n", peak, kMemoryGoalMiB);
    const qint64 half = rows - rows / 2;
    if (oursImport.check != rows || sqlImport.check != rows || oursMerge.check != half || sqlMerge.check != half) {
        std::fprintf(stderr, "results differ: import %lld / %lld, merge %lld / %lld (expected %d, %lld)\n",
                     oursImport.check, sqlImport.check, oursMerge.check, sqlMerge.check, rows, half);
        return 1;
    }
    return 0;
}
