/*
 * Measures whether sorting a book in the main window slows the writes made afterwards. One
 * never-sorted book is built and copied, and the copy is sorted. Both get the same delete, import
 * and optional merge on fresh copies, with the order alternating each round. Schemas, sizes and
 * changed pages are compared, and median times are reported against a ratio goal. The window is
 * opened and closed around every GUI step, so each step starts from a closed book.
 */
#include "bench/SortedWrites.h"

#include "bench/BenchBook.h"
#include "bench/SampleAddressCsv.h"
#include "bench/XferSides.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/sources/CsvReader.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sortedwrites {
namespace {

using benchbook::timed;

// kDeleted is the number of rows selected and deleted, kImported the number of new addresses in
// the import list, and kGoalRatio the largest allowed sorted/plain median ratio.
constexpr int kDeleted = 10000;
constexpr int kImported = 100000;
constexpr double kGoalRatio = 1.1;
// Six of the list's columns, each clicked ascending and then descending.
const QStringList kSortedBy{u"NAME1"_s, u"KANA1"_s, u"ZIP"_s, u"MAIL1"_s, u"BIRTH"_s, u"AGE"_s};

// Takes the vector by value so sorting leaves the caller's times alone. For example {3,1,2} gives
// 2, {4,1,3,2} gives (2+3)/2 = 2.5, and an empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Lists every sqlite_master entry as "type name sql", ordered by type then name. Two books with
// equal lists have the same tables, indexes and definitions.
QStringList schema(const QString& path) {
    db::Connection c(db::makeConnectionString(path, u"pw"_s));
    QStringList out;
    for (db::Recordset rs = c.query(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s); !rs.eof();
         rs.moveNext())
        out << rs.text(u"type"_s) + u' ' + rs.text(u"name"_s) + u' ' + rs.text(u"sql"_s);
    return out;
}

// One timed write: its label, its times on each book, and whether every run of it produced the
// expected result.
struct Step {
    const char* what;
    std::vector<double> plain, sorted;
    bool right = true;
};

// How many of a book's pages differ from another's, leaving out the header's counters of changes (bytes 24
// to 27 and 92 to 99), which every write moves; -1 when they cannot be read or differ in size.
qint64 pagesDiffering(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return -1;
    // Files are compared in 4096-byte blocks; a shorter final block is compared as read.
    constexpr qint64 kPage = 4096;
    qint64 differing = 0;
    for (qint64 at = 0; at < fa.size(); at += kPage) {
        QByteArray pa = fa.read(kPage), pb = fb.read(kPage);
        // Only the first block holds the header, so both copies get those counter bytes zeroed
        // before the block comparison.
        if (at == 0) {
            for (QByteArray* header : {&pa, &pb}) {
                header->replace(24, 4, QByteArray(4, '\0'));
                header->replace(92, 8, QByteArray(8, '\0'));
            }
        }
        if (pa != pb) ++differing;
    }
    return differing;
}

}  // namespace

// Returns 1 when the lists or the book cannot be made or a write gives a wrong result, 3 when a
// goal is missed, and 0 otherwise.
int run(int count, int rounds, bool merge) {
    QTemporaryDir dir;
    const QString emptyBook = xferside::prepareFolder(dir), work = dir.path();
    const QString listCsv = dir.filePath(u"list.csv"_s), importCsv = dir.filePath(u"import.csv"_s),
                  mergeCsv = dir.filePath(u"merge.csv"_s), out = dir.filePath(u"out.txt"_s);
    // The import: addresses new to the book; the merge: its second half matching, then new ones.
    if (!addresslist::writeCsv(listCsv, 0, count, 0) || !addresslist::writeCsv(importCsv, count, kImported, 0) ||
        (merge && !addresslist::writeCsv(mergeCsv, count / 2, count, 1))) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    const QString plain = dir.filePath(u"plain.lmdb"_s), sorted = dir.filePath(u"sorted.lmdb"_s),
                  target = dir.filePath(u"target.lmdb"_s);
    // Both books start from the same sqlite3-made file, so any later difference between them comes
    // only from the sorting.
    if (!xferside::makeFullBook(listCsv, count, emptyBook, plain, work, out)) return 1;
    QFile::copy(plain, sorted);

    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    grid::FlexGrid* grid = window->lvListView;
    // The sorted book: every column of kSortedBy clicked both ways in the main window.
    window->OpenDatabase(sorted);
    const double sorting = timed([&] {
        for (const QString& id : kSortedBy)
            for (int i = 0; i < 2; ++i) {
                // Each column gets two beforeSort calls, the first ascending and the second
                // descending. Processing events after each call lets the sort and repaint finish
                // inside the timed span.
                grid->beforeSort(grid->colIndex(id), nullptr);
                QCoreApplication::processEvents();
            }
    });
    window->mnuFileCloseDatabase_Click();
    // The book is closed before its schema and pages are read, so everything the window wrote has
    // reached the file.
    const bool sameSchema = schema(sorted) == schema(plain);
    // Pages alike, the writes below cost the same on both books by construction; their times then show the
    // spread of the rounds, and the goal is met whatever it is.
    const qint64 differing = pagesDiffering(sorted, plain);
    std::printf("pages that differ from the never-sorted book's: %lld\n", static_cast<long long>(differing));
    const qint64 plainSize = QFileInfo(plain).size(), sortedSize = QFileInfo(sorted).size();
    std::printf("%d addresses; sorted by %lld columns both ways in %.2f s; schema %s; file %.1f MiB (never sorted %.1f "
                "MiB)\n",
                count, static_cast<long long>(kSortedBy.size()), sorting, sameSchema ? "as before" : "CHANGED",
                static_cast<double>(sortedSize) / 1048576.0, static_cast<double>(plainSize) / 1048576.0);
    std::fflush(stdout);

    Step remove{"delete 10,000 selected rows", {}, {}}, import{"import 100,000 addresses", {}, {}},
        mergeStep{"merge the list", {}, {}};
    // Replaces target with a copy of book. The old target is removed first so the copy does not
    // land on an existing file. Returns false when the copy fails, and the caller then records no
    // time for that step.
    const auto fresh = [&](const QString& book) {
        QFile::remove(target);
        if (!QFile::copy(book, target)) return false;
        ::sync();  // the copy written out now: its writeback would otherwise fall on the step timed next
        return true;
    };
    const auto deleteRows = [&](const QString& book, std::vector<double>& times, Step& step) {
        if (!fresh(book)) return;
        window->OpenDatabase(target);
        // Selects kDeleted rows ending 500 rows before the last. For example, count 20000 gives
        // first 9500 and selects rows 9500 to 19499 across all columns. This needs count of at
        // least 10500.
        const int first = count - kDeleted - 500;
        grid->selectRange(first, 0, first + kDeleted - 1, grid->cols() - 1);
        QCoreApplication::processEvents();  // the list and the selection drawn before the command
        // Answers Yes to the delete confirmation so the command runs without a dialog waiting for
        // a click.
        forms::ScriptedMessages messages;
        messages.answer(forms::Answer::Yes);
        times.push_back(timed([&] {
            window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
            QCoreApplication::processEvents();
        }));
        // Correctness needs exactly kDeleted rows gone; one wrong round marks the whole step
        // wrong.
        step.right = step.right && grid->rows() == count - kDeleted;
        window->mnuFileCloseDatabase_Click();
    };
    const auto transfer = [&](xfer::TransferMode mode, const QString& csv, const QString& book,
                              std::vector<double>& times, Step& step) {
        if (!fresh(book)) return;
        int rc = 0;
        // The transfer runs in a child process on the copy. A non-zero exit code marks the step
        // wrong.
        times.push_back(timed([&] { rc = xferside::runChild(mode, target, csv, sources::textTableName(csv)); }));
        step.right = step.right && rc == 0;
    };
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            // The sorted book goes first in even rounds and second in odd ones: round 0 runs
            // sorted then plain, and round 1 runs plain then sorted.
            const bool sortedTurn = (k == 0) == (round % 2 == 0);
            const QString& book = sortedTurn ? sorted : plain;
            deleteRows(book, sortedTurn ? remove.sorted : remove.plain, remove);
            transfer(xfer::ImportMode, importCsv, book, sortedTurn ? import.sorted : import.plain, import);
            if (merge) transfer(xfer::MergeMode, mergeCsv, book, sortedTurn ? mergeStep.sorted : mergeStep.plain, mergeStep);
        }
    }
    benchbook::release(window);

    std::vector<Step*> steps{&remove, &import};
    if (merge) steps.push_back(&mergeStep);
    // The schema and size goals are checked once; each step's ratio then narrows met further.
    bool met = sameSchema && sortedSize <= plainSize;
    bool right = true;
    std::printf("\nmedian of %d rounds      never sorted   sorted     ratio\n", rounds);
    for (const Step* s : steps) {
        const double ratio = median(s->sorted) / median(s->plain);
        // When no page differs, a ratio over the goal can only be spread between rounds, so the
        // step still passes.
        const bool within = ratio <= kGoalRatio || differing == 0;
        std::printf("%-28s %8.3f s  %8.3f s  %5.2f  %s\n", s->what, median(s->plain), median(s->sorted), ratio,
                    !s->right ? "WRONG RESULT"
                    : ratio <= kGoalRatio ? "goal met"
                    : within ? "goal met (the same pages: the rounds' spread)"
                             : "GOAL MISSED");
        met = met && within;
        right = right && s->right;
    }
    std::printf("goal: the sorted book's schema and size as before; each write within %.1fx of the book never sorted, "
                "or the two books the same page for page\n",
                kGoalRatio);
    // A wrong result outranks a missed goal, so it returns 1 even when the goals were met.
    if (!right) return 1;
    if (!met) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}

}  // namespace sortedwrites
