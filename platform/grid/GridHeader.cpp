#include "platform/grid/GridHeader.h"

#include <QPainter>
#include <QStyleOptionHeaderV2>

#include <algorithm>

namespace grid {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setHighlightSections(true);  // as the header a table view makes itself
}

// As QHeaderView paints a section, with the caption elided to the room its label has.
void GridHeader::initSection(QStyleOptionHeaderV2* option, int logicalIndex, const QRect& rect) const {
    initStyleOption(option);
    initStyleOptionForIndex(option, logicalIndex);
    option->rect = rect;
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, option, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, std::max(0, label.width() - 2 * margin));
}

QString GridHeader::shownCaption(int logicalIndex) const {
    QStyleOptionHeaderV2 option;
    initSection(&option, logicalIndex, QRect(0, 0, sectionSize(logicalIndex), height()));
    return option.text;
}

int GridHeader::captionWidth(int logicalIndex) const {
    // What the label loses to the section's frame and sort mark is the same at any width: measured on a
    // wide section, then added to the caption's own width.
    constexpr int kProbe = 10000;
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    if (option.text.isEmpty()) return 0;
    option.rect = QRect(0, 0, kProbe, std::max(height(), sizeHint().height()));
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    const QString caption = option.text;
    int width = option.fontMetrics.horizontalAdvance(caption) + 2 * margin + (kProbe - label.width());
    // Eliding measures in fractions of a pixel: the next widths up, until the caption is drawn whole.
    for (int step = 0; step < 4; ++step, ++width) {
        initSection(&option, logicalIndex, QRect(0, 0, width, option.rect.height()));
        if (option.text == caption) break;
    }
    return width;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    QStyleOptionHeaderV2 option;
    initSection(&option, logicalIndex, rect);
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

}  // namespace grid
