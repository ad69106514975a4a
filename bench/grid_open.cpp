// Opens a book of N addresses in the main window (offscreen) and times the first screen of the grid
// and a scroll to the end; prints the resident memory after each, for N and for N / 10, so that
// memory can be seen not to grow with the book.
#include "bench/BenchBook.h"
#include "bench/TimeLimit.h"
#include "lumaro/frmMain.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using benchbook::residentMiB;

using benchbook::makeBook;

void run(frmMain& window, const QString& path, int count) {
    QElapsedTimer clock;
    clock.start();
    window.OpenDatabase(path);
    QCoreApplication::processEvents();
    window.lvListView->viewport()->repaint();
    const double first = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double afterOpen = residentMiB();
    clock.restart();
    window.lvListView->scrollToBottom();
    QCoreApplication::processEvents();
    window.lvListView->viewport()->repaint();
    const double toEnd = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%7d addresses: first screen %.3f s, scroll to the end %.3f s, resident %.1f MiB after opening, "
                "%.1f MiB after scrolling\n",
                count, first, toEnd, afterOpen, residentMiB());
    window.mnuFileCloseDatabase_Click();
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_grid_open", 300);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (count < 10) return 2;
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    std::printf("building books of %d and %d addresses...\n", count / 10, count);
    const QString small = makeBook(dir, count / 10);
    const QString large = makeBook(dir, count);

    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    run(*window, small, count / 10);
    run(*window, large, count);
    std::printf("goal: first screen under 0.3 s; memory the same for both books\n");
    benchbook::release(window);
    return 0;
}
