#pragma once

#include <QString>
#include <functional>

namespace print {

class PageSource;

// Told the number (from 1) of the page about to be drawn; returning false stops the run before it.
using PrintProgress = std::function<bool(int pageNumber)>;

// Writes every page of the source to a PDF file, on the source's paper and orientation, drawn over the
// full page. Pages go to the file as they are drawn, so memory does not grow with their number. False with
// the reason when there is nothing to write, the file cannot be written, or the progress stopped the run;
// a file left unfinished is removed.
bool writePdf(const PageSource& source, const QString& path, QString* error,
              const PrintProgress& progress = {});

}  // namespace print
