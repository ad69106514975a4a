#include "platform/print/HtmlPages.h"

#include "platform/print/LocalTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace print {

namespace {

// The layout is measured in browser pixels (96 an inch): point sizes, pixel sizes and images then all
// come out at a browser's physical size. Each pixel is 15 of the painter's twips.
constexpr double kDotsPerInch = 96.0;
constexpr double kTwipsPerDot = 1440.0 / kDotsPerInch;
constexpr double kDefaultPointSize = 12.0;
constexpr double kEdge = 0.01;  // dots

}  // namespace

HtmlPages::HtmlPages(const PageSetup& setup, const QMarginsF& margins)
    : setup_(setup), margins_(margins), layoutDevice_(1, 1, QImage::Format_RGB32),
      document_(std::make_unique<LocalTextDocument>()) {
    const int dotsPerMeter = int(kDotsPerInch / 0.0254 + 0.5);
    layoutDevice_.setDotsPerMeterX(dotsPerMeter);
    layoutDevice_.setDotsPerMeterY(dotsPerMeter);
    document_->documentLayout()->setPaintDevice(&layoutDevice_);
    prepare();
}

HtmlPages::~HtmlPages() = default;

void HtmlPages::prepare() {
    const QSizeF page = pageSizeTwips(setup_);
    // Margins wider than the paper still leave a column to print in.
    const QSizeF area(std::max(page.width() - margins_.left() - margins_.right(), kTwipsPerDot),
                      std::max(page.height() - margins_.top() - margins_.bottom(), kTwipsPerDot));
    document_->setDocumentMargin(0);  // the page margins are ours
    document_->setUseDesignMetrics(true);  // measured here, drawn at the printer's resolution
    // In whole 1/64 dots, the layout's fixed-point unit: its page breaks then fall exactly on ours.
    const auto fixed = [](double twips) { return std::floor(twips / kTwipsPerDot * 64) / 64; };
    document_->setPageSize(QSizeF(fixed(area.width()), fixed(area.height())));
}

void HtmlPages::setHtml(const QString& html, const QString& baseFolder) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(kDefaultPointSize);
    document_->setDefaultFont(font);
    document_->setDefaultTextOption(QTextOption());
    document_->setBaseFolder(baseFolder);
    document_->setHtml(html);
    prepare();
}

void HtmlPages::setPlainText(const QString& text, const QString& fontName, double pointSize) {
    QFont font(fontName);
    font.setPointSizeF(pointSize > 0 ? pointSize : kDefaultPointSize);
    document_->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_->setDefaultTextOption(option);
    document_->setBaseFolder({});
    document_->setPlainText(text);
    prepare();
}

int HtmlPages::pageCount() const { return document_->isEmpty() ? 0 : document_->pageCount(); }

void HtmlPages::paintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= pageCount()) return;
    const QSizeF area = document_->pageSize();
    const QRectF shown(0, index * area.height(), area.width(), area.height());
    painter.save();
    painter.translate(margins_.left(), margins_.top());
    painter.scale(kTwipsPerDot, kTwipsPerDot);
    painter.translate(0, -shown.top());
    painter.setClipRect(shown, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // A line that starts or ends right on the page's edge belongs to one page only (the layout draws a
    // line touching the clip, and a PDF keeps clipped text).
    context.clip = shown.adjusted(0, kEdge, 0, -kEdge);
    context.palette.setColor(QPalette::Text, Qt::black);  // on paper, whatever the desktop's colours
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace print
