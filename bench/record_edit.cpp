// Saving one address in the entry window, changed or added, in a book of N addresses (default a million)
// listed sorted by name, beside the same step in the list unsorted, in the main window (offscreen): each
// timed from the command to the grid drawn, the sides taking turns over the rounds. The book holds names that
// tie and Null names, and the names saved are of each kind in turn; each saved row's place is checked against
// the engine's full sort of the list's own query.
#include "addressbook/basCommon.h"
#include "bench/BenchBook.h"
#include "bench/TimeLimit.h"
#include "lumaro/AddressList.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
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
constexpr int kTiedNames = 5000;      // the names the tied addresses share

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
        // Names that tie (one in seven shares its name with about count / 35,000 others) and Null names (one
        // in a hundred and one), so that a misplacement among equals or Nulls shows.
        c.execute(u"UPDATE ADDRESS SET NAME = '山田 太郎' || (ADDRESS_NO % ?) WHERE ADDRESS_NO % 7 = 0"_s, {kTiedNames});
        c.execute(u"UPDATE ADDRESS SET NAME = NULL WHERE ADDRESS_NO % 101 = 0"_s);
    }
    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;  // a box would mean a step went wrong: answered, and reported below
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
    // The row the address stands in as the engine sorts the list's own query whole, equal names (and Nulls)
    // by number as the list breaks ties; -1 when it is not there.
    const auto sortedRow = [&](int no) {
        const QString all = u"SELECT * "_s;
        const QString& source = window->db.RecordSource;
        if (!source.startsWith(all)) return -2;
        int row = 0;
        for (db::Recordset rs = check.query(u"SELECT I.ADDRESS_NO "_s + source.mid(all.size()) + u", I.ADDRESS_NO"_s);
             !rs.eof(); rs.moveNext(), ++row)
            if (rs.value(0).toInt() == no) return row;
        return -1;
    };
    // A name of each kind in turn: one of its own, one many addresses share, none (Null).
    const auto nextName = [&](QChar tag) {
        ++names;
        switch (names % 3) {
        case 0: return u"山田 太郎%1%2"_s.arg(names * 7919 % count).arg(tag);
        case 1: return u"山田 太郎%1"_s.arg(names * 7919 % kTiedNames);
        default: return QString();
        }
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
        const QString name = nextName(u'x');
        typeName(dialogs, name);
        side.edits.push_back(timed([&] {
            window->menuItem(u"mnuEditUpdateRecord"_s)->trigger();
            settle(*window);
        }));
        const int at = isSorted ? sortedRow(edited) : row;
        right = right && list.addressNo(at) == edited && grid->textMatrix(at, grid->colIndex(u"NAME"_s)) == name &&
                grid->selectedRows() == QList<int>{at} && grid->verticalScrollBar()->value() == row - 10;

        const QString added = nextName(u'y');
        typeName(dialogs, added);
        side.adds.push_back(timed([&] {
            window->menuItem(u"mnuEditAddRecord"_s)->trigger();
            settle(*window);
        }));
        const int number = check.scalar(u"SELECT MAX(ADDRESS_NO) FROM ADDRESS"_s).toInt();
        right = right && list.addressNo(isSorted ? sortedRow(number) : grid->rows() - 1) == number &&
                check.scalar(u"SELECT COALESCE(NAME, '') FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {number}).toString() == added;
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
    for (const QString& text : messages.texts()) std::printf("message shown: %s\n", qPrintable(text));
    right = right && messages.texts().isEmpty();
    if (!right) {
        std::printf("WRONG RESULT: an address is not where the engine's full sort places it (or not saved as typed), or "
                    "the selection or view moved\n");
        return 1;
    }
    if (!met) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
