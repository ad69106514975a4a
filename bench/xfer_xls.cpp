// The automatic import and merge runs of an Excel 97-2003 workbook of 65,535 rows and a header (the rows
// an .xls sheet holds), twelve columns: into an empty book, and into a book of N addresses (default
// 1,000,000) half of the rows matching on two keys. Each in a process of its own, beside the sqlite3
// program doing the same database work from the same rows as CSV (sqlite3 reads no workbook), also in a
// process of its own. The workbooks are made once, by LibreOffice from the CSV lists, before any timing.
// Rounds take turns and alternate which side goes first; the best of each counts.
#include "bench/ChildRun.h"
#include "bench/SampleAddressCsv.h"
#include "bench/SofficeBaseline.h"
#include "bench/TimeLimit.h"
#include "bench/XferSides.h"
#include "lm_dataxfer/TableOutput.h"
#include "platform/sources/SourceReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheetRows = int(xfer::kWorkbookMaxRows) - 1;  // below the header

// LibreOffice's CSV filter: comma, double quote, CP932 (60), from line 1; dates (column 9) as Y/M/D, the
// age (10) as a number, every other column text, so postcodes and phone numbers keep their leading zeros.
const QString kCsvFilter = u"--infilter=CSV:44,34,60,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2/9/5/10/1/11/2/12/2"_s;

// The sheet a workbook's import names ("<sheet>$") and its records below the header; an empty name when
// it cannot be read.
QString sheetOf(const QString& workbook, qint64* records) {
    try {
        sources::SourceReader reader;
        reader.open(workbook);
        *records = reader.recordCount();
        return reader.tableNames().value(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(workbook), e.what());
        return {};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const auto mode = qstrcmp(argv[2], "import") == 0 ? xfer::ImportMode : xfer::MergeMode;
        return xferside::runChild(mode, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                                  QString::fromLocal8Bit(argv[5]));
    }
    const int bookRows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    // The merge list's first half are the book's last addresses.
    const int matching = (kSheetRows + 1) / 2;
    if (bookRows < matching || rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_xfer_xls [addresses in the book, at least %d] [rounds]\n", matching);
        return 2;
    }
    // The book and the workbooks are made first (a million addresses and two LibreOffice conversions take
    // a few minutes on a loaded machine); every turn copies the book.
    benchlimit::start("lm_bench_xfer_xls", 900 + bookRows / 1000 * (rounds + 1) / 4);
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty() || QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty()) {
        std::fprintf(stderr, "lm_bench_xfer_xls needs soffice (to make the workbooks) and sqlite3 (the baseline)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString emptyBook = xferside::prepareFolder(dir), work = dir.path();
    const QString bookCsv = dir.filePath(u"book.csv"_s);
    const QString importCsv = dir.filePath(u"import.csv"_s), mergeCsv = dir.filePath(u"merge.csv"_s);
    if (!addresslist::writeCsv(bookCsv, 0, bookRows, 0) || !addresslist::writeCsv(importCsv, 0, kSheetRows, 0) ||
        !addresslist::writeCsv(mergeCsv, bookRows - matching, kSheetRows, 1)) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    const QString fullBook = dir.filePath(u"full.lmdb"_s), target = dir.filePath(u"target.lmdb"_s);
    const QString out = dir.filePath(u"out.txt"_s), self = QCoreApplication::applicationFilePath();
    const bool made = xferside::makeFullBook(bookCsv, bookRows, emptyBook, fullBook, work, out);
    QFile::remove(bookCsv);
    if (!made) return 1;
    const QString xlsDir = dir.filePath(u"xls"_s);
    const benchsoffice::Run converted = benchsoffice::convert({importCsv, mergeCsv}, u"xls"_s, dir.filePath(u"lo"_s),
                                                              xlsDir, {kCsvFilter});
    const QString importXls = QDir(xlsDir).filePath(u"import.xls"_s), mergeXls = QDir(xlsDir).filePath(u"merge.xls"_s);
    qint64 importRecords = -1, mergeRecords = -1;
    const QString importSheet = converted.error.isEmpty() ? sheetOf(importXls, &importRecords) : QString();
    const QString mergeSheet = converted.error.isEmpty() ? sheetOf(mergeXls, &mergeRecords) : QString();
    if (importSheet.isEmpty() || mergeSheet.isEmpty() || importRecords != kSheetRows || mergeRecords != kSheetRows) {
        std::fprintf(stderr, "the workbooks were not made (%s): %lld and %lld records\n", qPrintable(converted.error),
                     importRecords, mergeRecords);
        return 1;
    }
    std::printf("workbooks of %d rows x 12 columns and a header (%.1f s to make both); merge keyed on MAIL1 and TEL "
                "into a book of %d, %d rows matching; %d rounds\n",
                kSheetRows, converted.seconds, bookRows, matching, rounds);

    const xferside::Commands commands{{self, u"--child"_s, u"import"_s, target, importXls, importSheet},
                                      xferside::sqliteCommand(xfer::ImportMode, target, importCsv, work),
                                      {self, u"--child"_s, u"merge"_s, target, mergeXls, mergeSheet},
                                      xferside::sqliteCommand(xfer::MergeMode, target, mergeCsv, work),
                                      emptyBook,
                                      fullBook};
    return xferside::compare(commands, rounds, target, out, kSheetRows, matching);
}
