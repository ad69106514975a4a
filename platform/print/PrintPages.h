#pragma once

#include <QString>

#include "platform/print/PdfOutput.h"

namespace print {

class PageSource;

// Prints every page of the source on a CUPS printer, on the source's paper and orientation. The pages are
// drawn by QPrinter (high resolution, full page) into a temporary PDF, which goes to CUPS as one job only
// when every page is drawn: a run stopped by the progress sends nothing. True only when CUPS accepted the
// job (it gave it a number); otherwise false with the reason: an unknown or removed printer, a queue that
// refuses jobs, a server that cannot be reached, a stopped run. The job carries `title` in the printer's
// list ("Lumaro" when empty).
bool printPages(const PageSource& source, const QString& printerName, QString* error,
                const PrintProgress& progress = {}, const QString& title = {});

}  // namespace print
