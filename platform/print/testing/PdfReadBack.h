#pragma once

#include <QHash>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

// Printed output read back for tests, through poppler's pdftotext and pdfinfo.
namespace print::testing {

// Why PDFs cannot be read back here (pdftotext or pdfinfo missing); empty when they can.
QString pdfToolsMissing();

// A tool's standard output (UTF-8).
QString runTool(const QString& program, const QStringList& arguments);

// pdftotext -layout of the whole file: pages parted by form feeds.
QString pdfText(const QString& path);
// The same, one entry per page.
QStringList pdfPages(const QString& path);

struct PdfFacts {
    int pages = 0;
    QSize points;  // of the first page, rounded
};
PdfFacts pdfFacts(const QString& path);

// Each word of the file and its box in points (a word found twice keeps its last box).
QHash<QString, QRectF> pdfWordBoxes(const QString& path);

// Whether the first word of the file runs down the page rather than across it.
bool firstWordTurned(const QString& path);

}  // namespace print::testing
