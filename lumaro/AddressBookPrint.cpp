/*
 * Prints the address book from a FlexGrid into a PrintDocument. printedColumns picks which columns
 * print. startLayout clears the document and sets its font, colours, header and footer, so it
 * comes first. Then printRecordPages or printAddressList adds tables between startDoc and endDoc.
 */
#include "lumaro/AddressBookPrint.h"

#include "addressbook/YesNoText.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/PrintDocument.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace addressbookprint {
namespace {

// Each width is rounded to a whole number and prefixed by the marks, then joined with '|': marks
// "^+" and widths {1500.4, 8000} give "^+1500|^+8000".
QString format(const QString& marks, const QList<double>& widths) {
    QStringList specs;
    for (const double w : widths) specs << marks + QString::number(w, 'f', 0);
    return specs.join(u'|');
}

// A yes/no field shows a tick box in the list and has no text: printed as the words the program uses for it.
QString printedText(const grid::FlexGrid& list, int row, int column) {
    if (list.isCheckColumn(column)) return YesNoText(list.isChecked(row, column));
    return list.textMatrix(row, column);
}

}  // namespace

QList<PrintedColumn> printedColumns(const grid::FlexGrid& list,
                                    const std::function<QString(const QString&)>& fieldName) {
    QList<PrintedColumn> columns;
    for (int c = 0; c < list.cols(); ++c) {
        // Hidden columns and the MARK column never print, so a column's position in the list and
        // its place in the output can differ.
        if (list.colHidden(c) || list.colKey(c) == u"MARK"_s) continue;
        columns.append({c, list.headerText(c), fieldName(list.colKey(c))});
    }
    return columns;
}

void startLayout(print::PrintDocument& doc, const QString& caption, const QString& now, bool listLayout) {
    doc.clear();
    doc.setFontName(u"ＭＳ Ｐゴシック"_s);
    doc.penColor = QColor(128, 128, 128);
    doc.brushColor = QColor(240, 240, 255);
    doc.header = u"Lumaro Address Book||"_s + now;
    doc.footer = caption + u"||%d ページ"_s;
    // The page layout boxes each field's row; the list rules every cell, as a table of columns.
    doc.tableLook.cellLines = listLayout;
    doc.tableLook.shadeHeader = true;
}

void printRecordPages(print::PrintDocument& doc, const grid::FlexGrid& list, const QList<PrintedColumn>& columns) {
    double labelWidth = 0;
    // The label column fits the widest label plus 200, and the value column takes what is left
    // between the margins. For example, a widest label of 1300 gives 1500.
    for (const PrintedColumn& c : columns) labelWidth = std::max(labelWidth, doc.textWidth(c.label));
    labelWidth += 200;
    const double valueWidth = doc.pageWidth() - labelWidth - doc.marginRight - doc.marginLeft;
    const QList<print::TableColumn> titleFormat = print::parseTableFormat(format(u"^+"_s, {labelWidth, valueWidth}));
    const QList<print::TableColumn> rowFormat = print::parseTableFormat(format(u"<+"_s, {labelWidth, valueWidth}));
    const int rows = list.rows();
    // With no rows the document is never started, so only what startLayout set remains.
    if (rows == 0) return;  // no address, no page
    doc.startDoc();
    for (int r = 0; r < rows; ++r) {
        doc.addTable(titleFormat, {u"項目名"_s, u"内容"_s}, {});
        for (const PrintedColumn& c : columns) doc.addTable(rowFormat, {}, {{c.label, printedText(list, r, c.column)}});
        // A page break goes between addresses only, so the last address leaves no blank page after
        // it.
        if (r < rows - 1) doc.newPage();
    }
    doc.endDoc();
}

void printAddressList(print::PrintDocument& doc, const grid::FlexGrid& list, const QList<PrintedColumn>& columns) {
    QStringList titles;
    for (const PrintedColumn& c : columns) titles << c.title;
    const qsizetype n = columns.size();
    // Rounded to the nearest whole twip, halves to the even one.
    const double width = std::nearbyint((doc.pageWidth() - doc.marginLeft - doc.marginRight) / static_cast<double>(n));
    const QList<double> widths(n, width);
    const QList<print::TableColumn> titleFormat = print::parseTableFormat(format(u"^+"_s, widths));
    const QList<print::TableColumn> rowFormat = print::parseTableFormat(format(u"<+"_s, widths));
    doc.startDoc();
    // The title row of column captions comes first, then one table row per list row in list order.
    doc.addTable(titleFormat, titles, {});
    for (int r = 0; r < list.rows(); ++r) {
        QStringList line;
        for (const PrintedColumn& c : columns) line << printedText(list, r, c.column);
        doc.addTable(rowFormat, {}, {line});
    }
    doc.endDoc();
}

}  // namespace addressbookprint
