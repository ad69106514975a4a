// Saving one address in the entry window, changed or added, in a book of N addresses (default a million)
// listed sorted by name, beside the same step in the list unsorted, in the main window (offscreen): each
// timed from the command to the grid drawn, the sides taking turns over the rounds.
#include "addressbook/basCommon.h"
#include "bench/BenchBook.h"
#include "bench/TimeLimit.h"
#include "lumaro/AddressList.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchbook::median;
using benchbook::settle;
using benchbook::timed;

constexpr double kGoalSeconds = 0.3;  // sorted, at a million
constexpr double kGoalRatio = 1.5;    // sorted against unsorted

struct Side {
    std::vector<double> edits, adds;
};

// Types the name into the entry window and presses OK.
void typeName(forms::ScriptedDialogs& dialogs, const QString& name) {
    dialogs.onModal([name](QDialog* d) {
        auto* entry = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        for (int row = 0; row < entry->rows(); ++row)
            if (entry->textMatrix(row, 5) == u"NAME"_s) entry->setTextMatrix(row, 1, name);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_record_edit", 600);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (count < 1000 || rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_record_edit [addresses, at least 1000] [rounds]\n");
        return 2;
    }

    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    std::printf("building a book of %d addresses...\n", count);
    std::fflush(stdout);
    const QString path = benchbook::makeBook(dir, count);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"UPDATE SEQNO SET ADDRESS = ?"_s, {count});  // the builder wrote the numbers itself
    }
    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    forms::ScriptedDialogs dialogs;
    window->OpenDatabase(path);
    settle(*window);
    grid::FlexGrid* grid = window->lvListView;
    const AddressList& list = window->addressList();
    db::Connection check(basCommon::MakeConnectString(path));

    const auto unsorted = [&] {
        tree::Node* root = window->tvTreeView->node(u"0"_s);
        window->tvTreeView->selectNode(root);
        window->NodeClick(root);
        settle(*window);
    };
    // The name header clicked until the list stands sorted ascending.
    const auto sorted = [&] {
        unsorted();
        grid->beforeSort(grid->colIndex(u"NAME"_s), nullptr);
        if (window->db.RecordSource.endsWith(u" desc"_s)) grid->beforeSort(grid->colIndex(u"NAME"_s), nullptr);
        settle(*window);
    };
    bool right = true;
    int names = 0;
    // The row the address stands in, sorted: the names before it, ties by number.
    const auto sortedRow = [&](int no, const QString& name) {
        return check.scalar(u"SELECT COUNT(*) FROM ADDRESS WHERE NAME < ? OR (NAME = ? AND ADDRESS_NO < ?)"_s, {name, name, no}).toInt();
    };
    // Changes the name of the address at a row in the middle of the view to one that sorts elsewhere, then
    // adds one; checks where both went.
    const auto step = [&](bool isSorted, Side& side, int round) {
        const int row = count / 3 + round * 1009;
        grid->verticalScrollBar()->setValue(row - 10);
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle(*window);
        const int edited = list.addressNo(row);
        const QString name = u"山田 太郎%1x"_s.arg(++names * 7919 % count);
        typeName(dialogs, name);
        side.edits.push_back(timed([&] {
            window->menuItem(u"mnuEditUpdateRecord"_s)->trigger();
            settle(*window);
        }));
        const int at = isSorted ? sortedRow(edited, name) : row;
        right = right && list.addressNo(at) == edited && grid->textMatrix(at, grid->colIndex(u"NAME"_s)) == name &&
                grid->selectedRows() == QList<int>{at} && grid->verticalScrollBar()->value() == row - 10;

        const QString added = u"山田 太郎%1y"_s.arg(++names * 7919 % count);
        typeName(dialogs, added);
        side.adds.push_back(timed([&] {
            window->menuItem(u"mnuEditAddRecord"_s)->trigger();
            settle(*window);
        }));
        const int number = check.scalar(u"SELECT MAX(ADDRESS_NO) FROM ADDRESS"_s).toInt();
        right = right && list.addressNo(isSorted ? sortedRow(number, added) : grid->rows() - 1) == number;
    };

    Side plain, ordered;
    for (int round = 0; round < rounds; ++round) {
        // The sides take turns going first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool isSorted = (round + turn) % 2 == 1;
            if (isSorted)
                sorted();
            else
                unsorted();
            step(isSorted, isSorted ? ordered : plain, round);
        }
        std::printf("round %d: edit unsorted %.3f s, sorted %.3f s; add unsorted %.3f s, sorted %.3f s\n", round + 1,
                    plain.edits.back(), ordered.edits.back(), plain.adds.back(), ordered.adds.back());
        std::fflush(stdout);
    }
    window->mnuFileCloseDatabase_Click();
    benchbook::release(window);

    bool met = right;
    std::printf("\n%d addresses, median of %d rounds:\n", count, rounds);
    const auto report = [&](const char* what, const std::vector<double>& unsortedTimes, const std::vector<double>& sortedTimes) {
        const double u = median(unsortedTimes), s = median(sortedTimes);
        const bool ok = s <= kGoalRatio * u && (count < 1000000 || s < kGoalSeconds);
        met = met && ok;
        std::printf("%-16s unsorted %.3f s  sorted %.3f s  ratio %.2f  %s\n", what, u, s, s / u, ok ? "goal met" : "GOAL MISSED");
    };
    report("save an edit", plain.edits, ordered.edits);
    report("save an add", plain.adds, ordered.adds);
    if (!right) {
        std::printf("WRONG RESULT: an address is not where a full sort places it, or the selection or view moved\n");
        return 1;
    }
    if (!met) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
