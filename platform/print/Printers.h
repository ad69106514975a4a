#pragma once

#include <QMarginsF>
#include <QString>
#include <QStringList>

// The printers of the system (CUPS queues) and the program's own default printer.
namespace print {

// The printers' names in the order the platform gives them.
QStringList printerNames();

// The printer the program prints on unless told otherwise: its own setting (Settings/DefaultPrinter) while
// that printer exists, else the system's default; empty when there is neither. A setting whose printer is
// gone is kept, so it is used again when the printer comes back.
QString defaultPrinter();

// Makes `name` the program's default printer; the desktop's and CUPS's defaults are left alone. A name
// that is not a printer of the system is refused (false, the reason in `error`) and the old setting kept.
bool setDefaultPrinter(const QString& name, QString* error);

// Whether the printer takes the paper of a code (compared by size). A printer that lists no paper sizes
// at all is taken to accept any; an unknown printer or paper code accepts none.
bool printerSupportsPaper(const QString& printerName, int paperCode);

struct PageSetup;

// How far the printer cannot print from each edge of the paper of a set-up, in twips, turned for landscape:
// the printable area its driver reports for that paper. Zero margins for an unknown printer or paper.
QMarginsF printableMargins(const QString& printerName, const PageSetup& setup);

// The printer's own name for the paper of a code (as its driver lists it), else the paper's standard name;
// what CUPS is asked for as "media".
QString printerPaperName(const QString& printerName, int paperCode);

// Where a printer's output goes, for the progress window: the CUPS device URI (without user or
// password); empty when the printer is unknown.
QString printerPort(const QString& printerName);

}  // namespace print
