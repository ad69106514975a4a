/*
 * Reads PDFs back for tests by running the poppler tools and parsing their standard output with
 * regular expressions. runTool is the one path to the tools. pdfText and pdfPages work on layout
 * text, pdfFacts on pdfinfo's summary, and pdfWordBoxes and firstWordTurned on pdftotext's
 * bounding-box output. A failing tool is not reported: callers get empty text, zero facts or no
 * words.
 */
#include "platform/print/testing/PdfReadBack.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace print::testing {

QString pdfToolsMissing() {
    for (const QString& tool : {u"pdftotext"_s, u"pdfinfo"_s})
        if (QStandardPaths::findExecutable(tool).isEmpty()) return tool + u" (poppler-utils) is not installed"_s;
    return {};
}

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    // Waits up to 60 seconds. A tool that cannot start or runs longer gives only what it had
    // written so far, possibly nothing.
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString pdfText(const QString& path) { return runTool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s}); }

QStringList pdfPages(const QString& path) {
    // pdftotext ends each page with a form feed, so three pages split into four pieces and the
    // empty fourth is dropped.
    QStringList pages = pdfText(path).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();  // after the last page
    return pages;
}

PdfFacts pdfFacts(const QString& path) {
    const QString info = runTool(u"pdfinfo"_s, {path});
    PdfFacts facts;
    // A field that is not found leaves pages at 0 or points as an invalid QSize. "Page size:
    // 595.276 x 841.89 pts" gives 595×842.
    const auto pages = QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption).match(info);
    if (pages.hasMatch()) facts.pages = pages.captured(1).toInt();
    const auto size =
        QRegularExpression(u"^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s, QRegularExpression::MultilineOption).match(info);
    if (size.hasMatch()) facts.points = QSize(qRound(size.captured(1).toDouble()), qRound(size.captured(2).toDouble()));
    return facts;
}

QHash<QString, QRectF> pdfWordBoxes(const QString& path) {
    const QString boxes = runTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    QHash<QString, QRectF> words;
    const QRegularExpression word(
        u"xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    // The word text is taken as it stands in the output, without decoding.
    for (const auto& m : word.globalMatch(boxes)) {
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        words.insert(m.captured(5), QRectF(topLeft, QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return words;
}

bool firstWordTurned(const QString& path) {
    const QString boxes = runTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    const auto word =
        QRegularExpression(u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""_s)
            .match(boxes);
    if (!word.hasMatch()) return false;
    const auto at = [&](int i) { return word.captured(i).toDouble(); };
    // Turned when the box is taller than wide: a box 10 points across and 40 down gives true. No
    // word at all gives false.
    return at(4) - at(2) > at(3) - at(1);
}

}  // namespace print::testing
