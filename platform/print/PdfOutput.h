#pragma once

#include <QString>
#include <functional>

namespace print {

class PageSource;

// Told the number (from 1) of the page about to be drawn; returning false stops the run before it.
using PrintProgress = std::function<bool(int pageNumber)>;

// Why writePdf said false.
enum class PdfFailure {
    None,
    Unfit,        // nothing to write, or a paper the writer cannot set
    Stopped,      // the progress stopped the run
    CannotStore,  // the file could not be made or written whole where asked (its disk full, failing, read-only)
};

// Whether the PDF file at path ends as a whole one does, its last cross-reference where its end says (a file
// a full disk cut short does not).
bool isWholePdf(const QString& path);

// Writes every page of the source to a PDF file, on the source's paper and orientation, drawn over the
// full page. Pages go to the file as they are drawn, so memory does not grow with their number. False with
// the reason when there is nothing to write, the file cannot be written, or the progress stopped the run
// (failure says which); a file left unfinished is removed, and one the disk cut short is never taken for
// written.
bool writePdf(const PageSource& source, const QString& path, QString* error,
              const PrintProgress& progress = {}, PdfFailure* failure = nullptr);

}  // namespace print
