/*
 * Provides both sides of the transfer benchmarks and the loop that compares them. runChild drives
 * an in-process TransferRun over a book and prints a serving gap, the commit time and a count.
 * sqliteCommand writes an equivalent SQL script and returns an iconv-then-sqlite3 shell command
 * printing the same count. turn copies a book to target, runs a command as a child and reads what
 * it printed into a Side. compare alternates the sides over rounds, then checks the best times,
 * memory, gaps and counts against the goals. prepareFolder must run first, because it sets
 * LUMARO_HOME, which the children inherit and the job's error-file path uses.
 */
#include "bench/XferSides.h"

#include "bench/SampleAddressCsv.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace xferside {
namespace {

// Builds the job from the book's FIELD table and maps every sample column to the same-named field.
// Key flags decide the matching columns: MAIL1 only for an import, and MAIL1 plus TEL for a merge.
xfer::RunJob makeJob(xfer::TransferMode mode, const QString& source, const QString& table, db::Connection& book) {
    xfer::RunJob job;
    job.mode = mode;
    job.sources = {source};
    // The source's first row is declared a header, matching the column-name row the sample lists
    // carry.
    job.headerFlags.setHasHeader(source, table, true);
    job.errorFileName = u"20050131060553.CSV"_s;
    job.errorFilePath = QDir(qEnvironmentVariable("LUMARO_HOME")).filePath(u"data/"_s + job.errorFileName);
    for (db::Recordset rs = book.query(u"select field_id,field_name,field_size,attr from FIELD"_s); !rs.eof(); rs.moveNext()) {
        // A field with no positive size is given 2000.
        const int size = rs.value(2).toInt();
        job.fields.push_back({rs.text(u"FIELD_NAME"_s), rs.text(u"FIELD_ID"_s), QString::number(size > 0 ? size : 2000),
                              rs.text(u"ATTR"_s), u"0"_s});
    }
    for (const QString& id : addresslist::fieldIds()) {
        xfer::MappingRow r;
        r.names = id;
        r.ids = id;
        r.key = mode == xfer::ImportMode ? (id == u"MAIL1"_s ? u"-1"_s : u"0"_s)
                                         : (id == u"MAIL1"_s || id == u"TEL"_s ? u"-1"_s : u"0"_s);
        job.mapping.push_back(r);
    }
    return job;
}

}  // namespace

int runChild(xfer::TransferMode mode, const QString& bookPath, const QString& source, const QString& table) {
    db::Connection book(db::makeConnectionString(bookPath, u"pw"_s));
    xfer::TransferSession session;
    // Served as the run's window is (every 20 ms at most): the longest time between two turns, from the run's
    // start to its last turn, is how long a window would go without painting or taking Stop; from the last turn
    // to the end is the commit (the book's, not served), printed apart.
    QElapsedTimer sinceServed;
    qint64 longestUnserved = 0;
    xfer::TransferRun::Callbacks callbacks;
    // Each serve call records the gap since the previous serve (or since the run started) and
    // restarts the clock, so longestUnserved is the largest gap.
    callbacks.serve = [&](bool) {
        longestUnserved = std::max(longestUnserved, sinceServed.nsecsElapsed());
        sinceServed.start();
    };
    xfer::TransferRun run(session, book, makeJob(mode, source, table, book), callbacks);
    sinceServed.start();
    const xfer::TransferRun::Outcome outcome = run.run();
    // After the last serve the clock runs until run() returns, so this is the commit time that
    // longestUnserved leaves out.
    const qint64 ending = sinceServed.nsecsElapsed();
    // A run that does not complete prints nothing, and turn then finds no count.
    if (outcome != xfer::TransferRun::Outcome::Completed) return 1;
    std::printf("unserved %.1f ending %.1f\n", double(longestUnserved) / 1e6, double(ending) / 1e6);
    // The printed count must be the last word of the output, because turn reads it from there.
    const qint64 check = mode == xfer::ImportMode
                             ? book.scalar(u"select count(*) from address"_s).toLongLong()
                             : book.scalar(u"select count(*) from address_info where update_date is not null"_s).toLongLong();
    std::printf("%lld\n", check);
    return 0;
}

QStringList sqliteCommand(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work) {
    const QStringList& ids = addresslist::fieldIds();
    const QString converted = QDir(work).filePath(u"converted.csv"_s);
    QString columns, select, sets;
    // Builds the column list, the select list and the SET list in one pass. With ids A,B they
    // become ",A,B", ",nullif(c0,''),nullif(c1,'')" and "A=nullif(s.c0,''),B=nullif(s.c1,'')", so
    // empty CSV cells are stored as NULL.
    for (int i = 0; i < ids.size(); ++i) {
        columns += u',' + ids[i];
        select += u",nullif(c%1,'')"_s.arg(i);
        sets += (i ? u","_s : QString()) + ids[i] + u"=nullif(s.c%1,'')"_s.arg(i);
    }
    // The staging table has twelve positional columns, and --skip 1 drops the header row of the
    // converted CSV.
    QString staging = u"create temp table staging(c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11);\n"
                      u".import --csv --skip 1 "_s + converted + u" staging\n"_s;
    QString script = u"begin;\n"_s + staging;
    if (mode == xfer::ImportMode) {
        // The import uses each staging rowid as address_no, then points seqno at the largest
        // number so later numbering continues after it.
        script += u"insert into address(address_no"_s + columns + u") select rowid"_s + select + u" from staging;\n"_s +
                  u"insert into address_info(address_no,mark,create_date) select rowid,0,'2026/12/15' from staging;\n"_s +
                  u"update seqno set address=(select max(address_no) from address);\n"_s;
    } else {
        // The merge joins on c7 = MAIL1 and c6 = TEL, so those staging positions must hold those
        // columns in fieldIds order. The index is created inside the transaction and therefore
        // counts in the timed run.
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
    // The paths are passed as positional arguments $1 to $4, with "sh" filling $0, so they need no
    // quoting into the script. The && keeps sqlite3 from running when iconv fails.
    return {u"/bin/sh"_s, u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" > \"$2\" && sqlite3 -batch \"$3\" < \"$4\""_s, u"sh"_s,
            csv, converted, bookPath, scriptPath};
}

// Setting LUMARO_HOME here makes every child started later inherit it. The data folder is created
// because the job's error file is written there.
QString prepareFolder(QTemporaryDir& dir) {
    if (qEnvironmentVariableIsSet("LUMARO_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toUtf8());
    QDir().mkpath(dir.filePath(u"home/data"_s));
    testing_books::makeBook(dir, u"empty.lmdb"_s, addresslist::fields());
    return dir.filePath(u"empty.lmdb"_s);
}

// QFile::copy does not overwrite, so the old target is removed first; a failed copy prints FAILED
// and adds nothing to the side.
void turn(const char* name, Side& side, const QStringList& command, const QString& fromBook, const QString& target,
          const QString& out) {
    QFile::remove(target);
    if (!QFile::copy(fromBook, target)) {
        std::printf("  %-8s cannot copy the book  FAILED\n", name);
        return;
    }
    const childrun::Timed t = childrun::runProcess(command, out);
    const QList<QByteArray> words = childrun::words(out);
    // The expected output is "unserved X ending Y" followed by the count, so the words read
    // unserved, X, ending, Y, N. That puts the gap at unserved+1, the commit time at unserved+3
    // and the count last.
    const qsizetype unserved = words.indexOf("unserved");
    QByteArray served;
    if (t.ok) {
        // Only successful turns add timings or a count, and the count is overwritten each time, so
        // the last successful turn's count is the one checked. Output without "unserved", as from
        // sqlite3, leaves the gap fields alone.
        side.rounds.add(t);
        side.check = words.value(words.size() - 1).toLongLong();
        if (unserved >= 0) {
            side.unservedMs = std::max(side.unservedMs, words.value(unserved + 1).toDouble());
            side.endingMs = std::max(side.endingMs, words.value(unserved + 3).toDouble());
            served = "  longest unserved " + words.value(unserved + 1) + " ms, then its commit " + words.value(unserved + 3) + " ms";
        }
    }
    std::printf("  %-8s %7.2f s  %7.1f MiB%s%s\n", name, t.seconds, t.peakMiB, served.constData(), t.ok ? "" : "  FAILED");
    std::fflush(stdout);
}

bool makeFullBook(const QString& csv, int rows, const QString& emptyBook, const QString& fullBook, const QString& work,
                  const QString& out) {
    Side made;
    // sqlite3 is used here only to make the book. The full book passes as the target, so turn
    // copies the empty book there first and the import fills it.
    turn("book", made, sqliteCommand(xfer::ImportMode, fullBook, csv, work), emptyBook, fullBook, out);
    if (made.check == rows) return true;
    std::fprintf(stderr, "the book of %d addresses was not made\n", rows);
    return false;
}

int compare(const Commands& c, int rounds, const QString& target, const QString& out, qint64 imported, qint64 merged) {
    Side runImport, sqliteImport, runMerge, sqliteMerge;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        // The run side goes first in even rounds and second in odd ones, for the import and the
        // merge alike.
        const bool runFirst = round % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == runFirst)
                turn("run", runImport, c.runImport, c.emptyBook, target, out);
            else
                turn("sqlite3", sqliteImport, c.sqliteImport, c.emptyBook, target, out);
        }
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == runFirst)
                turn("run", runMerge, c.runMerge, c.fullBook, target, out);
            else
                turn("sqlite3", sqliteMerge, c.sqliteMerge, c.fullBook, target, out);
        }
    }
    if (!runImport.rounds.best.ok || !sqliteImport.rounds.best.ok || !runMerge.rounds.best.ok || !sqliteMerge.rounds.best.ok) {
        std::fprintf(stderr, "a side failed in every round\n");
        return 1;
    }
    // The ratios compare best times, and the memory goal looks only at the run's own process
    // peaks.
    const double importRatio = runImport.rounds.best.seconds / sqliteImport.rounds.best.seconds;
    const double mergeRatio = runMerge.rounds.best.seconds / sqliteMerge.rounds.best.seconds;
    const double peak = std::max(runImport.rounds.peakMiB, runMerge.rounds.peakMiB);
    std::printf("import: run %.2f s (%.1f MiB), sqlite3 %.2f s (%.1f MiB), ratio %.2f (goal <= %.0f)\n",
                runImport.rounds.best.seconds, runImport.rounds.peakMiB, sqliteImport.rounds.best.seconds,
                sqliteImport.rounds.peakMiB, importRatio, kImportGoal);
    std::printf("merge:  run %.2f s (%.1f MiB), sqlite3 %.2f s (%.1f MiB), ratio %.2f (goal <= %.0f)\n",
                runMerge.rounds.best.seconds, runMerge.rounds.peakMiB, sqliteMerge.rounds.best.seconds,
                sqliteMerge.rounds.peakMiB, mergeRatio, kMergeGoal);
    std::printf("peak memory of the run's process: %.1f MiB (goal < %.0f)\n", peak, kMemoryGoalMiB);
    const double unserved = std::max(runImport.unservedMs, runMerge.unservedMs);
    std::printf("longest the run left its window unserved: import %.1f ms, merge %.1f ms (goal <= %.0f: %s); "
                "its commit after the last turn: import %.1f ms, merge %.1f ms\n",
                runImport.unservedMs, runMerge.unservedMs, kUnservedGoalMs, unserved <= kUnservedGoalMs ? "met" : "MISSED",
                runImport.endingMs, runMerge.endingMs);
    // Both sides must reach the same expected counts; a mismatch returns 1 before the goals are
    // judged.
    if (runImport.check != imported || sqliteImport.check != imported || runMerge.check != merged ||
        sqliteMerge.check != merged) {
        std::fprintf(stderr, "results differ: import %lld / %lld, merge %lld / %lld (expected %lld, %lld)\n",
                     runImport.check, sqliteImport.check, runMerge.check, sqliteMerge.check, imported, merged);
        return 1;
    }
    // A missed goal returns 2, distinct from the 1 for failures and wrong counts.
    const bool met = importRatio <= kImportGoal && mergeRatio <= kMergeGoal && peak < kMemoryGoalMiB &&
                     unserved <= kUnservedGoalMs;
    std::printf("%s\n", met ? "goals met" : "GOALS NOT MET");
    return met ? 0 : 2;
}

}  // namespace xferside
