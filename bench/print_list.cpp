// Prints the address list of a book of N addresses (default 10,000) to PDF in the list layout through the
// print layer, beside QTextDocument printing the same rows as one HTML table to PDF, alternating over three
// rounds; prints pages per second of each, their ratio, and the heap the document holds per page (for N and
// N / 10, so that it can be seen to stay per page: pages are drawing operations, never bitmaps).
//   taskset -c 2 build/bench/lm_bench_print_list [N]
#include "bench/BenchBook.h"
#include "bench/TimeLimit.h"
#include "lumaro/AddressBookPrint.h"
#include "lumaro/frmMain.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/PrintDocument.h"

#include <QApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

double heapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Rows {
    QStringList titles;
    QList<QStringList> cells;
};

Rows readRows(const grid::FlexGrid& list, const QList<addressbookprint::PrintedColumn>& columns) {
    Rows rows;
    for (const auto& c : columns) rows.titles << c.title;
    for (int r = 0; r < list.rows(); ++r) {
        QStringList line;
        for (const auto& c : columns) line << list.textMatrix(r, c.column);
        rows.cells << line;
    }
    return rows;
}

// Ours: the list layout into the document, then the document to PDF. Returns the pages.
int printLayer(const grid::FlexGrid& list, const QList<addressbookprint::PrintedColumn>& columns, const QString& pdf,
               double* heldMiB) {
    const double before = heapMiB();
    print::PrintDocument doc;
    doc.setFontSize(9);
    addressbookprint::startLayout(doc, u"bench"_s, u"2026/12/14 10:00:00"_s, true);
    addressbookprint::printAddressList(doc, list, columns);
    *heldMiB = heapMiB() - before;
    QString error;
    if (!print::writePdf(doc, pdf, &error)) std::fprintf(stderr, "writePdf: %s\n", qPrintable(error));
    return doc.pageCount();
}

// The baseline: the same rows as one HTML table, laid out and printed by QTextDocument.
int printHtml(const Rows& rows, const QString& pdf) {
    QString html = u"<table border=1 cellspacing=0 cellpadding=2 width=100%><tr>"_s;
    for (const QString& t : rows.titles) html += u"<th>"_s + t.toHtmlEscaped() + u"</th>"_s;
    html += u"</tr>"_s;
    for (const QStringList& line : rows.cells) {
        html += u"<tr>"_s;
        for (const QString& cell : line) html += u"<td>"_s + cell.toHtmlEscaped() + u"</td>"_s;
        html += u"</tr>"_s;
    }
    html += u"</table>"_s;
    QTextDocument doc;
    QFont font(u"VL Gothic"_s);
    font.setPointSizeF(9);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(25.4, 25.4, 25.4, 25.4), QPageLayout::Millimeter);
    // Paged to the writer's page first, so that its page count is the printed one and no page number is added.
    doc.setPageSize(writer.pageLayout().paintRectPixels(96).size());  // in the document's own pixels
    doc.print(&writer);
    return doc.pageCount();
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_print_list", 600);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    if (count < 10) return 2;
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    std::printf("building books of %d and %d addresses...\n", count / 10, count);
    const QString small = benchbook::makeBook(dir, count / 10);
    const QString large = benchbook::makeBook(dir, count);
    std::unique_ptr<frmMain> window = benchbook::mainWindow();
    const auto columnsOf = [&] {
        return addressbookprint::printedColumns(*window->lvListView, [](const QString& key) { return key; });
    };

    window->OpenDatabase(small);
    double heldSmall = 0;
    const int pagesSmall = printLayer(*window->lvListView, columnsOf(), dir.filePath(u"small.pdf"_s), &heldSmall);
    window->mnuFileCloseDatabase_Click();

    window->OpenDatabase(large);
    const auto columns = columnsOf();
    const Rows rows = readRows(*window->lvListView, columns);  // the grid has fetched every row once
    double best = 1e9, bestHtml = 1e9, held = 0;
    int pages = 0, pagesHtml = 0;
    double layerPeak = 0;
    for (int round = 0; round < 3; ++round) {
        best = std::min(best, benchbook::timed([&] {
            pages = printLayer(*window->lvListView, columns, dir.filePath(u"list.pdf"_s), &held);
        }));
        if (round == 0) layerPeak = peakMiB();  // before the baseline has run
        bestHtml = std::min(bestHtml, benchbook::timed([&] { pagesHtml = printHtml(rows, dir.filePath(u"html.pdf"_s)); }));
    }
    std::printf("print layer : %6d pages in %.3f s, %7.1f pages/s\n", pages, best, pages / best);
    std::printf("QTextDocument: %6d pages in %.3f s, %7.1f pages/s\n", pagesHtml, bestHtml, pagesHtml / bestHtml);
    std::printf("rows per second, layer / QTextDocument: %.2f\n", bestHtml / best);
    std::printf("document held: %.1f MiB for %d pages (%.1f KiB a page); %.1f MiB for %d pages (%.1f KiB a page)\n",
                heldSmall, pagesSmall, heldSmall * 1024 / std::max(1, pagesSmall), held, pages,
                held * 1024 / std::max(1, pages));
    std::printf("peak resident: %.1f MiB after the print layer's first round, %.1f MiB in all\n", layerPeak, peakMiB());
    std::printf("goal: rows per second at least as high as QTextDocument's (ratio >= 1); the same KiB a page for "
                "both books\n");
    benchbook::release(window);
    return pages > 1 && pagesHtml > 1 ? 0 : 1;
}
