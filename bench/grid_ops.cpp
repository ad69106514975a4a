// Every step a user takes on the address list, on books of 100,000 and 1,000,000 addresses (or one size
// given), in the main window (offscreen), each beside the sqlite3 C API doing the same on a copy of the
// same book with the plainest statements: opening, a condition set, paging, the search, header clicks,
// the last page, marks and a delete.
#include "addressbook/basCommon.h"
#include "bench/BenchBook.h"
#include "bench/ChildRun.h"
#include "bench/RawSqlite.h"
#include "bench/SortedWrites.h"
#include "bench/TimeLimit.h"
#include "lumaro/NumberRuns.h"
#include "lumaro/frmDelete.h"
#include "lumaro/frmMain.h"
#include "lumaro/frmSearch.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchbook::median;
using benchbook::settle;

using benchbook::timed;

constexpr int kSelected = 10000;
constexpr int kRounds = 3;
// The delete's rounds: single ones spread widely on a shared machine (1.1x to 3.3x in one series).
constexpr int kDeleteRounds = 9;
constexpr double kGoalSeconds = 0.3;       // every step, at any size
constexpr double kSmallGoalSeconds = 0.1;  // every read, up to kSmallBook addresses
constexpr int kSmallBook = 100000;
constexpr double kWriteRatio = 1.2;     // a write that misses the time goal: within this of the plain statements
constexpr double kSelectionGoalRatio = 1.5;  // marking or deleting a selection: within this of the statements per address
constexpr double kSortGoalRatio = 1.2;       // a header click: within this of the plain ORDER BY of the numbers
constexpr double kConditionGoalRatio = 1.2;  // a condition set's numbers: within this of its query
constexpr double kNumbersGoalRatio = 1.3;    // every address number: within this of the same statement raw

const QString kFrom = u" FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s;

// The raw side: the statements the program's work comes down to, prepared and stepped directly.
class Raw {
public:
    explicit Raw(const QString& path) : db_(rawsqlite::open(path)) {}

    // The first column of every row (a whole number), as a list keeps them.
    QList<int> numbers(const QString& sql) {
        QList<int> out;
        const rawsqlite::Stmt s = rawsqlite::prepare(db_.get(), sql);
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
    void exec(const QString& sql) { rawsqlite::exec(db_.get(), sql.toUtf8().constData()); }
    // The first row of a statement with the text bound as ?1.
    int firstMatch(const QString& sql, const QString& text) {
        const rawsqlite::Stmt s = rawsqlite::prepare(db_.get(), sql);
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(s.get(), 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : -1;
    }
    qint64 count(const QString& sql) {
        const rawsqlite::Stmt s = rawsqlite::prepare(db_.get(), sql);
        if (sqlite3_step(s.get()) != SQLITE_ROW) rawsqlite::engineFail(db_.get(), "count");
        return sqlite3_column_int64(s.get(), 0);
    }
    // Copies every page of the -wal file into the book and empties it, so the next write starts from an
    // empty one; waits for a fold another connection is making (the engine never waits for the checkpoint
    // lock), for two seconds at most: a reader that stays leaves the rest in the log, as before.
    void checkpoint() {
        QElapsedTimer waited;
        waited.start();
        while (sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_BUSY &&
               waited.elapsed() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The program's fold of a commit: a PASSIVE checkpoint, on the thread that calls it.
    void fold() { sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }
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
    // The program's own removal of addresses (frmDelete), numbers known and sorted: one transaction, its
    // statements for each whole run of numberruns::kRun in turn, the few left over one by one.
    void removeAsTheProgram(const QList<int>& byNumber) {
        rawsqlite::exec(db_.get(), "BEGIN IMMEDIATE");
        std::vector<rawsqlite::Stmt> runs;
        for (const QString& sql : frmDelete::runStatements()) runs.push_back(rawsqlite::prepare(db_.get(), sql));
        qsizetype at = 0;
        for (; at + numberruns::kRun <= byNumber.size(); at += numberruns::kRun)
            for (const rawsqlite::Stmt& s : runs) {
                for (qsizetype i = 0; i < numberruns::kRun; ++i)
                    sqlite3_bind_int(s.get(), static_cast<int>(i + 1), byNumber[at + i]);
                rawsqlite::step(db_.get(), s.get());
            }
        if (at < byNumber.size()) {
            std::vector<rawsqlite::Stmt> ones;
            for (const char16_t* sql : {u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = ?", u"DELETE FROM ADDRESS WHERE ADDRESS_NO = ?"})
                ones.push_back(rawsqlite::prepare(db_.get(), QString::fromUtf16(sql)));
            for (; at < byNumber.size(); ++at)
                for (const rawsqlite::Stmt& s : ones) {
                    sqlite3_bind_int(s.get(), 1, byNumber[at]);
                    rawsqlite::step(db_.get(), s.get());
                }
        }
        rawsqlite::exec(db_.get(), "COMMIT");
    }

private:
    rawsqlite::DbHandle db_;
};

struct Result {
    const char* what;
    bool reads = true;       // a read: under the time goal outright; a write: or within kWriteRatio of raw
    double goalRatio = 0;    // a ratio goal of its own
    std::vector<double> programs{}, raws{};  // per round
    bool right = true;       // the command did what it should (the row found, the rows left)
    double program() const { return median(programs); }
    double raw() const { return median(raws); }
};

struct BookRun {
    int count = 0;
    double build = 0;
    double firstSort = 0;  // the first click on a column never sorted
    std::vector<Result> results;
    bool ok = false;  // the grid and the copy hold the addresses they should afterwards
};

double timeGoal(const BookRun& run, const Result& r) {
    return r.reads && run.count <= kSmallBook ? kSmallGoalSeconds : kGoalSeconds;
}

bool met(const BookRun& run, const Result& r) {
    if (!r.right) return false;
    if (r.goalRatio > 0 && r.program() / r.raw() > r.goalRatio) return false;
    if (r.program() < timeGoal(run, r)) return true;
    // A write may take what the plain statements take, a little more, where those miss the time goal.
    return !r.reads && run.count > kSmallBook && r.program() / r.raw() <= kWriteRatio;
}

void print(const BookRun& run) {
    std::printf("\n%d addresses (book built in %.1f s; the first click on the name column, a column never sorted: %.3f s), "
                "median of %d rounds (the delete: %d)\n",
                run.count, run.build, run.firstSort, kRounds, kDeleteRounds);
    for (const Result& r : run.results)
        std::printf("%-52s program %.3f s  raw %.3f s  ratio %.2f  %s\n", r.what, r.program(), r.raw(), r.program() / r.raw(),
                    met(run, r) ? "goal met" : r.right ? "GOAL MISSED" : "WRONG RESULT");
    // The delete's rounds one by one: its sides take turns going first.
    if (run.results.empty()) return;
    const Result& remove = run.results.back();
    std::printf("  its rounds (program / raw = ratio):");
    for (size_t i = 0; i < remove.programs.size() && i < remove.raws.size(); ++i)
        std::printf("%s %.3f / %.3f = %.2f", i % 3 ? "," : "\n   ", remove.programs[i], remove.raws[i],
                    remove.programs[i] / remove.raws[i]);
    std::printf("\n");
}

// The columns of the list the search looks in, each as the engine writes it.
const QString kAnyCell =
    u"instr(I.ADDRESS_NO, ?1) OR instr(I.CREATE_DATE, ?1) OR instr(I.UPDATE_DATE, ?1) OR instr(I.STATUS, ?1) OR "
    u"instr(A.ADDRESS_NO, ?1) OR instr(A.NAME, ?1) OR instr(A.KANA, ?1) OR instr(A.ADDRESS1, ?1) OR "
    u"instr(A.MAIL1, ?1) OR instr(A.AGE, ?1)"_s;

BookRun runBook(int count) {
    BookRun run;
    run.count = count;
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    std::printf("building a book of %d addresses...\n", count);
    std::fflush(stdout);
    QString path;
    run.build = timed([&] {
        path = benchbook::makeBook(dir, count);
        // A condition set of a fifth of the book: ages over 59 (i % 50 >= 40).
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '60歳以上', 9)"_s);
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_F_METHOD, N_F_VAL) "
                  u"VALUES (9, 1, 'AGE', 'N', '2', 59)"_s);
    });
    const QString rawPath = dir.filePath(u"raw.lmdb"_s);
    if (!QFile::copy(path, rawPath)) {
        std::printf("could not copy the book\n");
        return run;
    }
    Raw raw(rawPath);
    // A second connection to each book, for their checkpoints: the program's writer and the raw side's both
    // start each delete with the page cache a write by another connection leaves them.
    Raw programBook(path);
    Raw rawBook(rawPath);
    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    grid::FlexGrid* grid = window->lvListView;
    const int first = count - kSelected - 500;  // near the end, not at it
    const auto reopen = [&] {
        window->mnuFileCloseDatabase_Click();
        window->OpenDatabase(path);
        settle(*window);
    };
    // One click on the name header, after an untimed one when that click would sort the other way.
    const auto clickName = [&](bool descending) {
        const QString& source = window->db.RecordSource;
        // The click toggles: the list must stand sorted by name the other way first.
        for (int i = 0; i < 2 && !(source.contains(u"ORDER BY A.[NAME]"_s) && source.endsWith(u" desc"_s) != descending);
             ++i) {
            grid->beforeSort(grid->colIndex(u"NAME"_s), nullptr);
            settle(*window);
        }
        return timed([&] {
            grid->beforeSort(grid->colIndex(u"NAME"_s), nullptr);
            settle(*window);
        });
    };
    frmSearch* search = nullptr;
    // Searches from the top for a text found first in the given row (counted from 0), after another
    // search so that nothing of the last one is kept.
    const auto searchFor = [&](const QString& text, int row, Result& r) {
        if (!search) search = &frmSearch::instance(grid);
        search->keywordEdit->setText(u"該当なし"_s);
        search->findNext();
        search->keywordEdit->setText(text);
        search->fromTopCheck->setChecked(true);
        const double t = timed([&] {
            search->findNextButton->click();
            settle(*window);
        });
        r.right = r.right && grid->selectedRows() == QList<int>{row};
        return t;
    };
    const auto rawSearch = [&](const QString& order, const QString& text) {
        raw.firstMatch(u"SELECT I.ADDRESS_NO"_s + kFrom + u" WHERE "_s + kAnyCell + order + u" LIMIT 1"_s, text);
    };

    Result open{"open the book to its first screen"};
    Result allNumbers{"read every address number", true, kNumbersGoalRatio};
    window->OpenDatabase(path);
    settle(*window);
    for (int round = 0; round < kRounds; ++round) {
        open.programs.push_back(timed(reopen));
        allNumbers.programs.push_back(timed([&] {
            window->addressList().refresh();
            window->addressList().rowCount();
        }));
        grid->reloadRows();
        allNumbers.raws.push_back(timed([&] { raw.numbers(u"SELECT ADDRESS_NO FROM ADDRESS_INFO ORDER BY rowid"_s); }));
        open.raws.push_back(timed([&] {
            raw.count(u"SELECT COUNT(*) FROM ADDRESS_INFO"_s);
            raw.page(u"SELECT *"_s + kFrom + u" LIMIT 200"_s);
        }));
    }

    Result condition{"click the condition set (a fifth of the book)"};
    Result conditionNumbers{"read the condition set's numbers (its query)", true, kConditionGoalRatio};
    for (int round = 0; round < kRounds; ++round) {
        condition.programs.push_back(timed([&] {
            tree::Node* node = window->tvTreeView->node(u"1"_s);
            window->tvTreeView->selectNode(node);
            window->NodeClick(node);
            settle(*window);
        }));
        condition.right = grid->rows() == count / 5;
        conditionNumbers.programs.push_back(timed([&] {
            window->addressList().refresh();
            window->addressList().rowCount();
        }));
        grid->reloadRows();
        condition.raws.push_back(timed([&] {
            raw.count(u"SELECT COUNT(*)"_s + kFrom + u" WHERE AGE > 59"_s);
            raw.page(u"SELECT *"_s + kFrom + u" WHERE AGE > 59 LIMIT 200"_s);
        }));
        conditionNumbers.raws.push_back(
            timed([&] { raw.numbers(u"SELECT I.ADDRESS_NO"_s + kFrom + u" WHERE AGE > 59 ORDER BY I.rowid"_s); }));
        tree::Node* all = window->tvTreeView->node(u"0"_s);
        window->tvTreeView->selectNode(all);
        window->NodeClick(all);
        settle(*window);
    }

    Result jump{"jump to row 70% down the unsorted list"};
    Result pageDown{"one page down there"};
    for (int round = 0; round < kRounds; ++round) {
        reopen();
        const int row = count * 7 / 10 + round * 1000;
        jump.programs.push_back(timed([&] {
            grid->verticalScrollBar()->setValue(row);
            settle(*window);
        }));
        pageDown.programs.push_back(timed([&] {
            for (int i = 0; i < 10; ++i) grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            settle(*window);
        }) / 10);
        jump.raws.push_back(timed([&] { raw.page(u"SELECT *"_s + kFrom + u" LIMIT 200 OFFSET "_s + QString::number(row)); }));
        pageDown.raws.push_back(timed([&] {
            raw.page(u"SELECT *"_s + kFrom + u" LIMIT 200 OFFSET "_s + QString::number(row + 200));
        }));
    }

    Result search10k{"search to row 10,000"};
    Result search100k{"search to row 100,000"};
    Result searchLast{"search to the last row"};
    reopen();
    for (int round = 0; round < kRounds; ++round) {
        search10k.programs.push_back(searchFor(u"太郎10000"_s, 9999, search10k));
        search10k.raws.push_back(timed([&] { rawSearch({}, u"太郎10000"_s); }));
        search100k.programs.push_back(searchFor(u"太郎100000"_s, 99999, search100k));
        search100k.raws.push_back(timed([&] { rawSearch({}, u"太郎100000"_s); }));
        const QString last = u"太郎"_s + QString::number(count);
        searchLast.programs.push_back(searchFor(last, count - 1, searchLast));
        searchLast.raws.push_back(timed([&] { rawSearch({}, last); }));
    }

    Result clickUp{"click the name header, ascending", true, kSortGoalRatio};
    Result clickDown{"click the name header, descending", true, kSortGoalRatio};
    Result last{"jump to the last page, sorted by name"};
    Result searchSorted{"search to the last row, sorted by name"};
    run.firstSort = timed([&] {
        grid->beforeSort(grid->colIndex(u"NAME"_s), nullptr);
        settle(*window);
    });
    // The raw side: the plainest statement giving the list's order, on a book without extra indexes.
    const QString byName = u" ORDER BY A.[NAME], I.ADDRESS_NO"_s;
    for (int round = 0; round < kRounds; ++round) {
        clickUp.programs.push_back(clickName(false));
        clickUp.raws.push_back(timed([&] { raw.numbers(u"SELECT I.ADDRESS_NO"_s + kFrom + byName); }));
        clickDown.programs.push_back(clickName(true));
        clickDown.raws.push_back(
            timed([&] { raw.numbers(u"SELECT I.ADDRESS_NO"_s + kFrom + u" ORDER BY A.[NAME] DESC, I.ADDRESS_NO"_s); }));
        clickName(false);
        grid->scrollToTop();
        settle(*window);
        last.programs.push_back(timed([&] {
            grid->scrollToBottom();
            settle(*window);
        }));
        last.raws.push_back(timed([&] {
            raw.page(u"SELECT *"_s + kFrom + u" ORDER BY A.[NAME] DESC, I.ADDRESS_NO LIMIT 200"_s);
        }));
        // Names sort as texts: 山田 太郎999… last.
        const QString lastName = u"太郎"_s + QString(QString::number(count - 1).size(), u'9');
        searchSorted.programs.push_back(searchFor(lastName, count - 1, searchSorted));
        searchSorted.raws.push_back(timed([&] { rawSearch(byName, lastName); }));
    }

    Result mark{"mark 10,000 selected rows near the end", false, kSelectionGoalRatio};
    reopen();
    grid->selectRange(first, 0, first + kSelected - 1, grid->cols() - 1);
    // The raw side is given the numbers the program holds: it pays for the writes alone.
    const QList<int> markNos = window->addressList().addressNos(grid->selectedRows());
    for (int round = 0; round < kRounds; ++round) {
        mark.programs.push_back(timed([&] {
            window->menuItem(u"mnuEditSetMark"_s)->trigger();
            settle(*window);
        }));
        mark.raws.push_back(timed([&] {
            raw.forEach(markNos, {u"UPDATE ADDRESS_INFO SET MARK = 1 WHERE ADDRESS_NO = ?"_s});
        }));
    }

    Result markAll{"mark all", false};
    Result unmarkAll{"unmark all", false};
    for (int round = 0; round < kRounds; ++round) {
        markAll.programs.push_back(timed([&] {
            window->menuItem(u"mnuEditAllSetMark"_s)->trigger();
            settle(*window);
        }));
        markAll.raws.push_back(timed([&] { raw.exec(u"UPDATE ADDRESS_INFO SET MARK = 1"_s); }));
        unmarkAll.programs.push_back(timed([&] {
            window->menuItem(u"mnuEditAllDeleteMark"_s)->trigger();
            settle(*window);
        }));
        unmarkAll.raws.push_back(timed([&] { raw.exec(u"UPDATE ADDRESS_INFO SET MARK = 0"_s); }));
    }

    Result remove{"delete 10,000 selected rows, sorted by name", false, kSelectionGoalRatio};
    clickName(false);
    // Each round another 10,000 further up (the rows below moved up by the last).
    for (int round = 0; round < kDeleteRounds; ++round) {
        const int from = first - round * kSelected;
        grid->selectRange(from, 0, from + kSelected - 1, grid->cols() - 1);
        QList<int> removeNos = window->addressList().addressNos(grid->selectedRows());
        std::sort(removeNos.begin(), removeNos.end());  // the order the program removes them in
        settle(*window);  // the selection drawn, as the user sees it before choosing the command
        // Both sides at the same durability: the commit synced, then folded into the file by a PASSIVE
        // checkpoint on a connection and thread of its own (the program's book's fold thread; the raw side
        // starts one as its commit returns). Neither pays for what came before: each book's -wal is emptied
        // just before its delete (the checkpoint also waits for a fold still running), and everything written
        // is on the disk before each side starts, so one side's writes never land on the other's syncs. The
        // sides take turns going first.
        const auto before = [](Raw& book) {
            book.checkpoint();
            ::sync();
        };
        const auto program = [&] {
            before(programBook);
            forms::ScriptedMessages messages;
            messages.answer(forms::Answer::Yes);
            remove.programs.push_back(timed([&] {
                window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
                settle(*window);
            }));
            programBook.checkpoint();  // the program's fold over before the other side
        };
        const auto plain = [&] {
            before(rawBook);
            std::thread fold;
            remove.raws.push_back(timed([&] {
                raw.removeAsTheProgram(removeNos);
                fold = std::thread([&] { rawBook.fold(); });
            }));
            fold.join();
            rawBook.checkpoint();
        };
        if (round % 2) {
            plain();
            program();
        } else {
            program();
            plain();
        }
    }
    const int left = grid->rows();
    const qint64 rawLeft = raw.count(u"SELECT COUNT(*) FROM ADDRESS"_s);
    remove.right = left == count - kDeleteRounds * kSelected && rawLeft == count - kDeleteRounds * kSelected;

    run.results = {open,      allNumbers, condition,    conditionNumbers, jump,    pageDown,  search10k, search100k,
                   searchLast, clickUp,   clickDown,    last,             searchSorted, mark, markAll, unmarkAll, remove};
    search = nullptr;
    frmSearch::unload();  // closed, and gone before its grid is
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    benchbook::release(window);
    run.ok = std::all_of(run.results.begin(), run.results.end(), [](const Result& r) { return r.right; });
    if (!remove.right) std::printf("wrong count after deleting: grid %d, raw %lld\n", left, static_cast<long long>(rawLeft));
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // --sorted-writes makes its book with sqlite3, started through this program to measure it.
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    const bool sortedWrites = argc > 1 && qstrcmp(argv[1], "--sorted-writes") == 0;
    const int writesBook = sortedWrites && argc > 2 ? std::atoi(argv[2]) : 100000;
    const int writesRounds = sortedWrites && argc > 3 ? std::atoi(argv[3]) : 3;
    // A merge of a million rows takes minutes a side on a loaded machine.
    benchlimit::start("lm_bench_grid_ops", sortedWrites ? 600 + writesBook / 1000 * writesRounds : 600);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The delete window's delay as the program has it (it shows only for a longer delete); the transfer
    // windows' waits are not what --sorted-writes measures.
    qputenv("LUMARO_TIMER_SCALE", sortedWrites ? "0" : "1");
    QApplication app(argc, argv);
    if (sortedWrites) {
        if (writesBook < 2 * kSelected || writesRounds < 1) {
            std::fprintf(stderr, "usage: lm_bench_grid_ops --sorted-writes [addresses >= %d] [rounds]\n", 2 * kSelected);
            return 2;
        }
        return sortedwrites::run(writesBook, writesRounds, true);
    }
    const std::vector<int> sizes =
        argc > 1 ? std::vector<int>{QByteArray(argv[1]).toInt()} : std::vector<int>{100000, 1000000};
    for (int count : sizes)
        if (count < (kDeleteRounds + 1) * kSelected) {
            std::fprintf(stderr, "a book needs at least %d addresses\n", (kDeleteRounds + 1) * kSelected);
            return 2;
        }
    std::vector<BookRun> runs;
    for (int count : sizes) {
        runs.push_back(runBook(count));
        print(runs.back());
        std::fflush(stdout);
    }
    std::printf("\nratios (program / raw)\n%-52s", "");
    for (const BookRun& run : runs) std::printf("  %9d", run.count);
    std::printf("\n");
    for (size_t i = 0; i < runs.front().results.size(); ++i) {
        std::printf("%-52s", runs.front().results[i].what);
        for (const BookRun& run : runs)
            if (i < run.results.size()) std::printf("  %9.2f", run.results[i].program() / run.results[i].raw());
        std::printf("\n");
    }
    std::printf("goal: each step under %.1f s (reads under %.1f s up to %d addresses); a write over it within %.1fx of "
                "the plain statements; marking or deleting a selection within %.1fx of raw; a header click within "
                "%.1fx of its ORDER BY; a condition set's numbers within %.1fx of its query; every number within "
                "%.1fx of raw\n",
                kGoalSeconds, kSmallGoalSeconds, kSmallBook, kWriteRatio, kSelectionGoalRatio, kSortGoalRatio,
                kConditionGoalRatio, kNumbersGoalRatio);
    bool allMet = true;
    for (const BookRun& run : runs)
        for (const Result& r : run.results) allMet = allMet && met(run, r);
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const BookRun& run) { return run.ok; });
    if (!ok) return 1;
    if (!allMet) {
        std::printf("GOALS MISSED: see the steps marked above\n");
        return 3;
    }
    return 0;
}
