#include "platform/print/PdfOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include "platform/print/PageSource.h"
#include "platform/print/PdfTextMap.h"

using namespace Qt::Literals::StringLiterals;

namespace print {
namespace {

constexpr double kTwipsPerInch = 1440.0;

enum class Outcome { Written, Stopped, Failed };

Outcome paintAll(QPrinter& printer, QPainter& painter, const PageSource& source,
                 const PrintProgress& progress) {
    const double scale = printer.resolution() / kTwipsPerInch;
    for (int i = 0; i < source.pageCount(); ++i) {
        if (progress && !progress(i + 1)) return Outcome::Stopped;
        if (i > 0 && !printer.newPage()) return Outcome::Failed;
        painter.save();
        painter.resetTransform();
        painter.scale(scale, scale);
        source.paintPage(painter, i);
        painter.restore();
    }
    return Outcome::Written;
}

}  // namespace

bool writePdf(const PageSource& source, const QString& path, QString* error, const PrintProgress& progress) {
    const auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (source.pageCount() <= 0) return fail(u"印刷するページがありません。"_s);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayout(source.pageSetup()))) return fail(u"用紙を設定できません。"_s);

    QPainter painter;
    if (!painter.begin(&printer)) return fail(u"PDFファイル「%1」に書き込めません。"_s.arg(path));
    const Outcome outcome = paintAll(printer, painter, source, progress);
    const bool closed = painter.end();
    if (outcome == Outcome::Written && closed && printer.printerState() != QPrinter::Error &&
        QFileInfo(path).size() > 0) {
        if (addCharactersBeyond16Bits(source, path, error)) return true;
        QFile::remove(path);
        return false;
    }

    QFile::remove(path);
    if (outcome == Outcome::Stopped) return fail(u"印刷を中止しました。"_s);
    return fail(u"PDFファイル「%1」を書き終えられませんでした。"_s.arg(path));
}

}  // namespace print
