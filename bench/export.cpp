// The export of 100,000 addresses (12 fields) to a CSV file, and of 65,535 (with the header, the 65,536
// rows an Excel 97-2003 sheet holds) to an .xls workbook, each run in a process of its own (its time and
// peak memory), beside the plain equivalents in the same run: the sqlite3 program writing the same rows
// as CSV, and LibreOffice converting that CSV to .xls (soffice --headless --convert-to xls, with a
// profile of its own). The four take turns over the rounds, ours first in one round, the baseline in the next;
// the best of each counts.
#include "bench/ChildRun.h"
#include "bench/SampleAddressCsv.h"
#include "bench/TimeLimit.h"
#include "lm_dataxfer/ExportRun.h"
#include "lm_dataxfer/TransferRun.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/document/Office.h"
#include "platform/sources/SourceReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Our time divided by the baseline's must be at most these values. They are only printed beside
// the ratio and do not change the exit code.
constexpr double kCsvGoal = 2.0, kWorkbookGoal = 1.0;

// One mapping row is made per field, in the order of addresslist::fields(). MAIL1 gets "-1" only
// when keyOnMail is set, which the import does and the export does not. Every other row gets "1".
std::vector<xfer::MappingRow> mapping(bool keyOnMail) {
    std::vector<xfer::MappingRow> rows;
    for (const FieldGridRow& f : addresslist::fields()) {
        xfer::MappingRow r;
        r.names = f.fieldName;
        r.ids = f.fieldId;
        r.key = keyOnMail && f.fieldId == u"MAIL1"_s ? u"-1"_s : u"1"_s;
        rows.push_back(r);
    }
    return rows;
}

// The export itself, in the child process: exit 0 when the file was written.
int exportChild(const QString& bookPath, const QString& outPath) {
    db::Connection book(db::makeConnectionString(bookPath, u"pw"_s));
    xfer::RunJob job;
    job.mode = xfer::ExportMode;
    job.mapping = mapping(false);
    job.exportPath = outPath;
    job.showHeader = true;
    xfer::WriteCallbacks quiet;
    QString failure;
    // Only messages with the exclamation icon are kept as the failure text. Every message is
    // answered Ok, so the run never waits on a dialog.
    quiet.message = [&failure](const QString& text, forms::Buttons, forms::Icon icon) {
        if (icon == forms::Icon::Exclamation) failure = text;
        return forms::Answer::Ok;
    };
    const xfer::WriteOutcome out = xfer::ExportRun(book, job, quiet).run();
    office::shutdown();
    // The exit code is 0 only for Written. Otherwise the last kept exclamation text goes to
    // stderr.
    if (out == xfer::WriteOutcome::Written) return 0;
    std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    return 1;
}

using childrun::keepBest;
using childrun::runProcess;
using childrun::Timed;


// Every '\n' in the file is counted, and -1 is returned when the file cannot be opened. A last
// line with no newline is not counted. main expects rows plus one, for the header.
qint64 lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().count('\n');
}

// Records of the workbook's first sheet, header row included; -1 when it cannot be read.
qint64 workbookRows(const QString& path) {
    try {
        sources::SourceReader reader;
        reader.open(path);
        return reader.recordCount() + 1;  // the reader takes the first row as column names
    } catch (const std::exception&) {
        return -1;
    }
}

// The book's path is set before anything can fail. Success needs the CSV to be written, the import
// to complete, and ADDRESS to hold exactly rows records afterwards.
bool makeBook(const QTemporaryDir& dir, const QString& name, int rows, QString* bookPath) {
    testing_books::makeBook(dir, name + u".lmdb"_s, addresslist::fields());
    *bookPath = dir.filePath(name + u".lmdb"_s);
    const QString csv = dir.filePath(name + u".csv"_s);
    if (!addresslist::writeCsv(csv, 0, rows, 0)) return false;
    db::Connection book(db::makeConnectionString(*bookPath, u"pw"_s));
    xfer::RunJob job;
    job.mode = xfer::ImportMode;
    job.sources = {csv};
    job.headerFlags.setHasHeader(csv, name + u"#csv"_s, true);
    // The error file lies under home/data, which main creates before the first makeBook.
    job.errorFilePath = dir.filePath(u"home/data/error.CSV"_s);
    // The import's field list is read from the book's FIELD table, one entry per record.
    for (db::Recordset rs = book.query(u"select field_id,field_name,field_size,attr from FIELD"_s); !rs.eof(); rs.moveNext())
        job.fields.push_back({rs.text(u"FIELD_NAME"_s), rs.text(u"FIELD_ID"_s), rs.text(u"FIELD_SIZE"_s), rs.text(u"ATTR"_s), u"0"_s});
    job.mapping = mapping(true);
    xfer::TransferSession session;
    xfer::TransferRun run(session, book, job, {});
    return run.run() == xfer::TransferRun::Outcome::Completed &&
           book.scalar(u"select count(*) from address"_s).toLongLong() == rows;
}

// When either side failed, only "ran" or "unavailable" is printed, with no times. Otherwise the
// ratio is ours over base: 3.0 s against 2.0 s prints 1.50.
void print(const char* what, const Timed& ours, const char* baseline, const Timed& base, double goal) {
    if (!ours.ok || !base.ok) {
        std::printf("%-9s export %s, %s %s\n", what, ours.ok ? "ran" : "unavailable (see above)", baseline,
                    base.ok ? "ran" : "unavailable");
        return;
    }
    std::printf("%-9s export %.2f s (peak %.1f MiB), %s %.2f s (peak %.1f MiB), ratio %.2f (goal <= %.1f)\n", what,
                ours.seconds, ours.peakMiB, baseline, base.seconds, base.peakMiB, ours.seconds / base.seconds, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // The program also serves as its own child: "--measure" goes to childrun::measureChild, and
    // "--child book out" runs one export. Only the parent sets the time limit and builds the
    // books.
    if (argc >= 5 && qstrcmp(argv[1], "--measure") == 0) return childrun::measureChild(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return exportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    benchlimit::start("lm_bench_export", 900);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // One row below the workbook limit is kept back for the header. With fewer addresses than
    // that, rows is used as it is.
    const int bookRows = std::min(rows, int(xfer::kWorkbookMaxRows) - 1);
    QTemporaryDir dir;
    // With LUMARO_BENCH_KEEP set, the folder is not removed at the end and its path is printed.
    if (qEnvironmentVariableIsSet("LUMARO_BENCH_KEEP")) {  // the books and the files stay, for a profiler
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    // LUMARO_HOME is set before the books are made. home/data is created here because makeBook
    // writes its import error file there.
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toUtf8());
    QDir().mkpath(dir.filePath(u"home/data"_s));
    QString csvBook, xlsBook;
    if (!makeBook(dir, u"csv"_s, rows, &csvBook) || !makeBook(dir, u"xls"_s, bookRows, &xlsBook)) {
        std::fprintf(stderr, "the books of %d and %d addresses were not made\n", rows, bookRows);
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (sqlite3.isEmpty()) std::printf("sqlite3 is not installed: the baselines are unavailable\n");
    if (soffice.isEmpty()) std::printf("soffice is not installed: the workbook baseline is unavailable\n");
    // soffice gets its profile folder as a file URL, so it never uses the user's own profile.
    const QString profile = QUrl::fromLocalFile(dir.filePath(u"soffice-profile"_s)).toString();
    QString select;
    // The field ids are joined with commas in fieldIds() order, and rows come out ordered by
    // ADDRESS_NO.
    for (const QString& id : addresslist::fieldIds()) select += (select.isEmpty() ? u""_s : u","_s) + id;
    select = u"SELECT "_s + select + u" FROM ADDRESS ORDER BY ADDRESS_NO"_s;
    std::printf("CSV: %d addresses, workbook: %d addresses; 12 fields, a header; %d rounds\n", rows, bookRows, rounds);
    std::fflush(stdout);

    const QString oursCsv = dir.filePath(u"ours.csv"_s), oursXls = dir.filePath(u"ours.xls"_s);
    const QString baseCsv = dir.filePath(u"base.csv"_s), xlsSource = dir.filePath(u"base65535.csv"_s);
    const QString baseXls = dir.filePath(u"base65535.xls"_s);
    // The CSV that soffice converts is made once, before the rounds, so its cost is not part of
    // the workbook baseline's time.
    if (!sqlite3.isEmpty())  // the CSV that LibreOffice converts, written once
        runProcess({sqlite3, u"-csv"_s, u"-header"_s, xlsBook, select}, xlsSource);
    Timed csvOurs, csvBase, xlsOurs, xlsBase;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        // All four outputs are removed at the start of each round, so the checks below see only
        // this round's files.
        for (const QString& f : {oursCsv, oursXls, baseCsv, baseXls}) QFile::remove(f);
        // keepBest keeps each side's best Timed across the rounds.
        const auto csvOursTurn = [&] { keepBest(csvOurs, runProcess({self, u"--child"_s, csvBook, oursCsv})); };
        const auto csvBaseTurn = [&] {
            if (!sqlite3.isEmpty())
                keepBest(csvBase, runProcess({sqlite3, u"-csv"_s, u"-header"_s, csvBook, select}, baseCsv));
        };
        const auto xlsOursTurn = [&] { keepBest(xlsOurs, runProcess({self, u"--child"_s, xlsBook, oursXls})); };
        const auto xlsBaseTurn = [&] {
            // The workbook baseline is skipped when soffice is missing or the source CSV was not
            // made. xlsBase then stays not ok, and print reports it as unavailable.
            if (!soffice.isEmpty() && QFileInfo::exists(xlsSource))
                keepBest(xlsBase, runProcess({soffice, u"-env:UserInstallation="_s + profile, u"--headless"_s,
                                              u"--norestore"_s, u"--infilter=CSV:44,34,76,1"_s, u"--convert-to"_s,
                                              u"xls"_s, u"--outdir"_s, dir.path(), xlsSource},
                                             dir.filePath(u"soffice.log"_s)));
        };
        // Which side goes first alternates from round to round.
        if (round % 2 == 0) {
            csvOursTurn();
            csvBaseTurn();
            xlsOursTurn();
            xlsBaseTurn();
        } else {
            csvBaseTurn();
            csvOursTurn();
            xlsBaseTurn();
            xlsOursTurn();
        }
        // Every file holds every address and the header.
        const struct {
            QString path;
            qint64 rows, expected;
        } written[] = {{oursCsv, lines(oursCsv), rows + 1}, {baseCsv, lines(baseCsv), rows + 1},
                       {oursXls, workbookRows(oursXls), bookRows + 1}, {baseXls, workbookRows(baseXls), bookRows + 1}};
        // A file that does not exist is skipped rather than flagged. A file that exists with the
        // wrong count clears same, and that includes an unreadable workbook, whose count is -1.
        for (const auto& w : written) {
            if (!QFileInfo::exists(w.path) || w.rows == w.expected) continue;
            std::fprintf(stderr, "%s holds %lld rows, not %lld\n", qPrintable(w.path), w.rows, w.expected);
            same = false;
        }
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }
    print("csv:", csvOurs, "sqlite3 -csv", csvBase, kCsvGoal);
    print("workbook:", xlsOurs, "soffice --convert-to xls", xlsBase, kWorkbookGoal);
    // Exit 0 needs every count to have matched and our CSV export to have run. The workbook and
    // the baselines do not decide the exit code.
    return same && csvOurs.ok ? 0 : 1;
}
