#pragma once

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/print/PageSource.h"

// A small page source and readers of the PDFs it becomes, for the print tests.
namespace print::testing {

// Draws on every page a frame one inch in from the edges and the line "ページ n 日本語の宛名".
class LinePages : public PageSource {
  public:
    LinePages(int pages, PageSetup setup) : pages_(pages), setup_(setup) {}
    int pageCount() const override { return pages_; }
    PageSetup pageSetup() const override { return setup_; }
    void paintPage(QPainter& painter, int index) const override {
        const QSizeF page = pageSizeTwips(setup_);
        painter.drawRect(QRectF(1440, 1440, page.width() - 2880, page.height() - 2880));
        QFont font = painter.font();
        font.setPointSizeF(12);
        painter.setFont(font);
        painter.drawText(QPointF(1800, 2400), QStringLiteral("ページ %1 日本語の宛名").arg(index + 1));
    }

  private:
    int pages_;
    PageSetup setup_;
};

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// pdftotext's text of a PDF, page by page (form feeds between pages).
inline QString pdfText(const QString& path) {
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

struct PdfFacts {
    int pages = 0;
    QSize points;  // of the first page, rounded
};

inline PdfFacts pdfFacts(const QString& path) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    PdfFacts facts;
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    if (pages.hasMatch()) facts.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(info);
    if (size.hasMatch())
        facts.points = QSize(qRound(size.captured(1).toDouble()), qRound(size.captured(2).toDouble()));
    return facts;
}

// Whether the first word of the PDF runs down the page rather than across it.
inline bool firstWordTurned(const QString& path) {
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const auto word =
        QRegularExpression(
            QStringLiteral(
                "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""))
            .match(boxes);
    if (!word.hasMatch()) return false;
    const auto at = [&](int i) { return word.captured(i).toDouble(); };
    return at(4) - at(2) > at(3) - at(1);
}

}  // namespace print::testing
