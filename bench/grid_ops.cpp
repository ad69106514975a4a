// The address grid's heavy commands on books of 100,000 and 1,000,000 addresses (or one size given),
// in the main window (offscreen), each beside the sqlite3 C API doing the same rows on a copy of the
// same book: marking 10,000 selected rows near the end, a click on the name header (count and first
// page), jumping to the last page of a grid sorted by name, deleting 10,000 selected rows.
#include "bench/BenchBook.h"
#include "bench/RawSqlite.h"
#include "bench/TimeLimit.h"
#include "lumaro/frmMain.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchbook::timed;

constexpr int kSelected = 10000;
constexpr int kRounds = 3;
constexpr double kGoalSeconds = 0.3;  // up to kGoalSecondsUpTo addresses
constexpr int kGoalSecondsUpTo = 100000;
constexpr double kGoalRatio = 3.0;
constexpr double kClickGoalRatio = 1.5;

const QString kFrom = u" FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s;

// The grid's own drawing after a command, as a user would wait for it.
void settle(frmMain& window) {
    QCoreApplication::processEvents();
    window.lvListView->viewport()->repaint();
}

// The raw side: the statements the program's work comes down to, prepared and stepped directly.
class Raw {
public:
    explicit Raw(const QString& path) : db_(rawsqlite::open(path)) {}

    QList<int> numbers(const QString& sql, int limit = -1, int offset = 0) {
        QList<int> out;
        const rawsqlite::Stmt s = rawsqlite::prepare(db_.get(), sql + u" LIMIT ? OFFSET ?"_s);
        sqlite3_bind_int(s.get(), 1, limit);
        sqlite3_bind_int(s.get(), 2, offset);
        while (sqlite3_step(s.get()) == SQLITE_ROW) out << sqlite3_column_int(s.get(), 0);
        return out;
    }
    // Reads every column of every row, as a page is read for the grid.
    int readAll(sqlite3_stmt* s) {
        int rows = 0;
        for (; sqlite3_step(s) == SQLITE_ROW; ++rows)
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                if (sqlite3_column_type(s, i) == SQLITE_TEXT) sqlite3_column_text16(s, i);
        return rows;
    }
    int page(const QString& sql) { return readAll(rawsqlite::prepare(db_.get(), sql).get()); }
    int pageByNumber(const QList<int>& numbers) {
        QString in;
        for (qsizetype i = 0; i < numbers.size(); ++i) in += i ? u", ?"_s : u"?"_s;
        const rawsqlite::Stmt s =
            rawsqlite::prepare(db_.get(), u"SELECT *"_s + kFrom + u" WHERE I.ADDRESS_NO IN ("_s + in + u")"_s);
        for (qsizetype i = 0; i < numbers.size(); ++i) sqlite3_bind_int(s.get(), static_cast<int>(i + 1), numbers[i]);
        return readAll(s.get());
    }
    qint64 count(const QString& sql) {
        const rawsqlite::Stmt s = rawsqlite::prepare(db_.get(), sql);
        if (sqlite3_step(s.get()) != SQLITE_ROW) rawsqlite::engineFail(db_.get(), "count");
        return sqlite3_column_int64(s.get(), 0);
    }
    // One transaction, one prepared statement per table, a step per address.
    void forEach(const QList<int>& numbers, const QStringList& statements) {
        rawsqlite::exec(db_.get(), "BEGIN IMMEDIATE");
        std::vector<rawsqlite::Stmt> prepared;
        for (const QString& sql : statements) prepared.push_back(rawsqlite::prepare(db_.get(), sql));
        for (int no : numbers)
            for (const rawsqlite::Stmt& s : prepared) {
                sqlite3_bind_int(s.get(), 1, no);
                rawsqlite::step(db_.get(), s.get());
            }
        rawsqlite::exec(db_.get(), "COMMIT");
    }

private:
    rawsqlite::DbHandle db_;
};

struct Result {
    const char* what;
    double goalRatio = kGoalRatio;
    double program = std::numeric_limits<double>::max();
    double raw = std::numeric_limits<double>::max();
};

struct BookRun {
    int count = 0;
    double build = 0;
    std::vector<Result> results;
    double oldWay = 0;
    bool ok = false;  // the grid and the copy hold the addresses they should afterwards
};

bool met(const BookRun& run, const Result& r) {
    return r.program / r.raw <= r.goalRatio && (run.count > kGoalSecondsUpTo || r.program < kGoalSeconds);
}

void print(const BookRun& run) {
    std::printf("\n%d addresses (book built in %.1f s), best of %d rounds (the delete: one round)\n", run.count,
                run.build, kRounds);
    for (const Result& r : run.results)
        std::printf("%-44s program %.3f s  raw %.3f s  ratio %.2f  %s\n", r.what, r.program, r.raw, r.program / r.raw,
                    met(run, r) ? "goal met" : "GOAL MISSED");
    std::printf("for comparison, the last page read the old way (LIMIT 200 OFFSET %d): %.3f s raw\n", run.count - 200,
                run.oldWay);
}

BookRun runBook(int count) {
    BookRun run;
    run.count = count;
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    std::printf("building a book of %d addresses...\n", count);
    std::fflush(stdout);
    QString path;
    run.build = timed([&] { path = benchbook::makeBook(dir, count); });
    const QString rawPath = dir.filePath(u"raw.lmdb"_s);
    if (!QFile::copy(path, rawPath)) {
        std::printf("could not copy the book\n");
        return run;
    }
    Raw raw(rawPath);
    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    window->OpenDatabase(path);
    settle(*window);
    grid::FlexGrid* grid = window->lvListView;
    const int nameColumn = grid->colIndex(u"NAME"_s);
    const int first = count - kSelected - 500;  // near the end, not at it
    const QString byName = u"SELECT I.ADDRESS_NO"_s + kFrom + u" ORDER BY A.[NAME], I.ADDRESS_NO"_s;

    Result mark{"mark 10,000 selected rows near the end"};
    grid->selectRange(first, 0, first + kSelected - 1, grid->cols() - 1);
    for (int round = 0; round < kRounds; ++round) {
        mark.program = std::min(mark.program, timed([&] {
            window->menuItem(u"mnuEditSetMark"_s)->trigger();
            settle(*window);
        }));
        mark.raw = std::min(mark.raw, timed([&] {
            // The grid's own statement: a narrower one may list the rows in another order.
            raw.forEach(raw.numbers(u"SELECT *"_s + kFrom, kSelected, first),
                        {u"UPDATE ADDRESS_INFO SET MARK = 1 WHERE ADDRESS_NO = ?"_s});
        }));
    }

    Result click{"click the name header (count, first page)", kClickGoalRatio};
    for (int round = 0; round < kRounds; ++round) {
        click.program = std::min(click.program, timed([&] {
            grid->beforeSort(nameColumn, nullptr);
            settle(*window);
        }));
        click.raw = std::min(click.raw, timed([&] {
            raw.count(u"SELECT COUNT(*)"_s + kFrom);
            raw.page(u"SELECT *"_s + kFrom + u" ORDER BY A.[NAME], I.ADDRESS_NO LIMIT 200"_s);
        }));
    }

    Result last{"jump to the last page, sorted by name"};
    for (int round = 0; round < kRounds; ++round) {
        grid->beforeSort(nameColumn, nullptr);  // a fresh sorted list each round, ascending at the end
        if (!window->db.RecordSource.endsWith(u"[NAME]"_s)) grid->beforeSort(nameColumn, nullptr);
        grid->scrollToTop();
        settle(*window);
        last.program = std::min(last.program, timed([&] {
            grid->scrollToBottom();
            settle(*window);
        }));
        last.raw = std::min(last.raw, timed([&] { raw.pageByNumber(raw.numbers(byName).mid(count - 200)); }));
    }
    const double oldWay = timed([&] {
        raw.page(u"SELECT *"_s + kFrom + u" ORDER BY A.[NAME] LIMIT 200 OFFSET "_s + QString::number(count - 200));
    });

    Result remove{"delete 10,000 selected rows, sorted by name"};
    grid->selectRange(first, 0, first + kSelected - 1, grid->cols() - 1);
    {
        forms::ScriptedMessages messages;
        messages.answer(forms::Answer::Yes);
        remove.program = timed([&] {
            window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
            settle(*window);
        });
    }
    remove.raw = timed([&] {
        raw.forEach(raw.numbers(byName, kSelected, first), {u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = ?"_s,
                                                             u"DELETE FROM ADDRESS WHERE ADDRESS_NO = ?"_s});
    });
    const int left = grid->rows();
    const qint64 rawLeft = raw.count(u"SELECT COUNT(*) FROM ADDRESS"_s);

    run.results = {mark, click, last, remove};
    run.oldWay = oldWay;
    benchbook::release(window);
    run.ok = left == count - kSelected && rawLeft == count - kSelected;
    if (!run.ok) std::printf("wrong count after deleting: grid %d, raw %lld\n", left, static_cast<long long>(rawLeft));
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_grid_ops", 300);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMARO_TIMER_SCALE", "0");  // the delete window's half-second start is not what is measured
    QApplication app(argc, argv);
    const std::vector<int> sizes =
        argc > 1 ? std::vector<int>{QByteArray(argv[1]).toInt()} : std::vector<int>{100000, 1000000};
    for (int count : sizes)
        if (count < 2 * kSelected) {
            std::fprintf(stderr, "a book needs at least %d addresses\n", 2 * kSelected);
            return 2;
        }
    std::vector<BookRun> runs;
    for (int count : sizes) {
        runs.push_back(runBook(count));
        print(runs.back());
        std::fflush(stdout);
    }
    std::printf("\nratios (program / raw)\n%-44s", "");
    for (const BookRun& run : runs) std::printf("  %9d", run.count);
    std::printf("\n");
    for (size_t i = 0; i < 4; ++i) {
        if (runs.front().results.size() <= i) break;
        std::printf("%-44s", runs.front().results[i].what);
        for (const BookRun& run : runs)
            if (i < run.results.size()) std::printf("  %9.2f", run.results[i].program / run.results[i].raw);
        std::printf("\n");
    }
    std::printf("goal: the header click within %.1fx of raw, the others within %.0fx, each under %.1f s up to %d "
                "addresses\n",
                kClickGoalRatio, kGoalRatio, kGoalSeconds, kGoalSecondsUpTo);
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const BookRun& run) { return run.ok; });
    return ok ? 0 : 1;
}
