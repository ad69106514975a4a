/*
 * Writes a PageSource to PDF through QPrinter and then checks the file on disk before calling it
 * written. paintAll drives the page loop and reports whether it finished, was stopped or could not
 * start a page. writePdf treats the file as whole only if the writer, the printer state, the
 * file's cross-reference tail and the appended text-map update all agree. It removes any other
 * result and reports a PdfFailure.
 */
#include "platform/print/PdfOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/files/WholeFile.h"
#include "platform/print/PageSource.h"
#include "platform/print/PdfTextMap.h"

using namespace Qt::Literals::StringLiterals;

namespace print {
namespace {

constexpr double kTwipsPerInch = 1440.0;

enum class Outcome { Written, Stopped, Failed };

Outcome paintAll(QPrinter& printer, QPainter& painter, const PageSource& source,
                 const PrintProgress& progress) {
    // Pages paint in twips, so the device scale is dots per inch over 1440; for example, 1200 dpi
    // gives about 0.833.
    const double scale = printer.resolution() / kTwipsPerInch;
    for (int i = 0; i < source.pageCount(); ++i) {
        // Progress is asked before newPage, so a stop leaves no empty page at the end.
        if (progress && !progress(i + 1)) return Outcome::Stopped;
        if (i > 0 && !printer.newPage()) return Outcome::Failed;
        painter.save();
        // Each page starts from the device's own transform, and restore() keeps one page's painter
        // state out of the next.
        painter.resetTransform();
        painter.scale(scale, scale);
        source.paintPage(painter, i);
        painter.restore();
    }
    return Outcome::Written;
}

}  // namespace

bool isWholePdf(const QString& path) {
    QFile file(path);
    // The last 32 bytes must hold "startxref", an offset and "%%EOF".
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32 || !file.seek(file.size() - 32)) return false;
    static const QRegularExpression end(uR"(startxref\s+(\d+)\s+%%EOF\s*$)"_s);
    const QRegularExpressionMatch m = end.match(QString::fromLatin1(file.read(32)));
    bool ok = false;
    const qint64 xref = m.captured(1).toLongLong(&ok);
    // The offset must lie inside the file and land on the "xref" keyword.
    return m.hasMatch() && ok && xref < file.size() && file.seek(xref) && file.read(4) == "xref";
}

bool writePdf(const PageSource& source, const QString& path, QString* error, const PrintProgress& progress,
              PdfFailure* failure) {
    const auto fail = [&](PdfFailure why, const QString& reason) {
        if (error) *error = reason;
        if (failure) *failure = why;
        return false;
    };
    if (failure) *failure = PdfFailure::None;
    // With no pages, no file is created.
    if (source.pageCount() <= 0) return fail(PdfFailure::Unfit, u"印刷するページがありません。"_s);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Full-page mode and a margin-free layout put the origin at the paper's corner, which is where
    // pages draw from.
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayout(source.pageSetup()))) return fail(PdfFailure::Unfit, u"用紙を設定できません。"_s);

    QPainter painter;
    // The writer keeps no error of its own: the same write tried says why (while a cut file still takes its room).
    if (!painter.begin(&printer))
        return fail(PdfFailure::CannotStore, u"PDFファイル「%1」を作れません（%2）。"_s.arg(path, files::whyNotWritten(path, 1)));
    const Outcome outcome = paintAll(printer, painter, source, progress);
    const bool closed = painter.end();
    // Qt's writer goes on past a write the disk refuses (full, a quota, an I/O error) and leaves a cut file
    // that it calls written.
    if (outcome == Outcome::Written && closed && printer.printerState() != QPrinter::Error && isWholePdf(path) &&
        addCharactersBeyond16Bits(source, path, nullptr) && isWholePdf(path))
        return true;
    if (outcome == Outcome::Stopped) {
        // A stopped run leaves no partial file behind.
        QFile::remove(path);
        return fail(PdfFailure::Stopped, u"印刷を中止しました。"_s);
    }
    // The size reached so far is measured before the file is removed.
    const QString why = files::whyNotWritten(path, QFileInfo(path).size());
    QFile::remove(path);
    return fail(PdfFailure::CannotStore, u"PDFファイル「%1」を書き終えられませんでした（%2）。"_s.arg(path, why));
}

}  // namespace print
