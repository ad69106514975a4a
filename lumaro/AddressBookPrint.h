#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace grid {
class FlexGrid;
}
namespace print {
class PrintDocument;
}

// The address book print layouts, drawn from the main list as it stands: its rows, its shown columns
// (never the mark column) and the texts in its cells.
namespace addressbookprint {

struct PrintedColumn {
    int column;      // position in the list
    QString title;   // the list's caption of it
    QString label;   // the field's name, printed beside each value
};

// The list's shown columns other than "MARK", in list order; label from fieldName(key).
QList<PrintedColumn> printedColumns(const grid::FlexGrid& list, const std::function<QString(const QString&)>& fieldName);

// Header and footer of both layouts: the program's name and when, the main window's caption and the page.
void startLayout(print::PrintDocument& doc, const QString& caption, const QString& now, bool listLayout);

// One address to a page: a table of field names and values per address.
void printRecordPages(print::PrintDocument& doc, const grid::FlexGrid& list, const QList<PrintedColumn>& columns);

// Every address in one list: a column per field, the page width shared evenly.
void printAddressList(print::PrintDocument& doc, const grid::FlexGrid& list, const QList<PrintedColumn>& columns);

}  // namespace addressbookprint
