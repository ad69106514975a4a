#pragma once

#include "platform/print/PageSource.h"
#include "platform/print/testing/PdfReadBack.h"

#include <QPainter>
#include <QString>

// A small page source for the print tests.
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

}  // namespace print::testing
