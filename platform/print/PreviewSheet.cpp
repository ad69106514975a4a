/*
 * Fixes the widget's size to one page of a source at a scale, plus a grey margin, and paints that
 * page straight from the source on each paint event. showPage turns the page size in twips into
 * the sheet rectangle, and paintEvent maps twips onto that same rectangle, so both read the
 * source's current page setup.
 */
#include "platform/print/PreviewSheet.h"

#include "platform/print/PageSource.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace print {

namespace {
constexpr int kShadow = 4;
}

QColor previewBackground() { return QColor(0x80, 0x80, 0x80); }

PreviewSheet::PreviewSheet(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PreviewSheet::showPage(const PageSource* source, int index, double scale) {
    source_ = source;
    index_ = index;
    sheet_ = QRect();
    if (source_ && index_ >= 0 && index_ < source_->pageCount()) {
        const QSizeF twips = pageSizeTwips(source_->pageSetup());
        // Each side is at least one pixel, so a tiny scale still leaves a non-null sheet: 12240
        // twips at 0.005 rounds to 61.
        sheet_ = QRect(kMargin, kMargin, std::max(1, int(std::lround(twips.width() * scale))),
                       std::max(1, int(std::lround(twips.height() * scale))));
    }
    const QSize size = sheet_.isNull() ? QSize(0, 0) : sheet_.size() + QSize(2 * kMargin, 2 * kMargin);
    setFixedSize(size);
    update();
}

void PreviewSheet::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), previewBackground());
    // The source may have lost pages since showPage; the owner refreshes.
    if (sheet_.isNull() || !source_ || index_ >= source_->pageCount()) return;
    p.fillRect(sheet_.translated(kShadow, kShadow), QColor(0x40, 0x40, 0x40));
    p.fillRect(sheet_, Qt::white);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Clipping to the exposed part of the sheet keeps the source from drawing outside the sheet or
    // the update area.
    p.setClipRect(sheet_ & event->rect());
    p.translate(sheet_.topLeft());
    const QSizeF twips = pageSizeTwips(source_->pageSetup());
    p.scale(sheet_.width() / twips.width(), sheet_.height() / twips.height());
    source_->paintPage(p, index_);
}

}  // namespace print
