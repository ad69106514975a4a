#pragma once

#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridHeader.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QWidget>

// For the tests of the windows: which column captions and cells of a window's grids show cut ("…").
namespace grid::testing {

// "grid name: caption" for each shown column of each grid in window whose caption does not show whole;
// empty when every caption shows. Grids without a header shown have none to cut.
inline QStringList cutCaptions(const QWidget& window) {
    QStringList cut;
    for (const FlexGrid* g : window.findChildren<FlexGrid*>()) {
        const auto* header = dynamic_cast<const GridHeader*>(g->horizontalHeader());
        if (!header || header->isHidden()) continue;
        for (int c = 0; c < g->cols(); ++c) {
            const int logical = header->logicalIndex(c);
            if (g->colHidden(c) || header->sectionSize(logical) == 0) continue;
            if (header->shownCaption(logical) != g->headerText(c))
                cut << g->objectName() + QStringLiteral(": ") + g->headerText(c);
        }
    }
    return cut;
}

// "row,column: text" for each shown cell of a shown grid whose text (a code list's label as shown) does
// not fit its cell as the item delegate draws it, a margin either side; empty when every text shows whole.
inline QStringList cutCells(const FlexGrid& g) {
    QStringList cut;
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
            const QModelIndex index = g.model()->index(r, g.horizontalHeader()->logicalIndex(c));
            const QString text = index.data().toString();
            if (g.colHidden(c) || text.isEmpty()) continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : g.font());
            if (metrics.horizontalAdvance(text) > g.visualRect(index).width() - 2 * margin)
                cut << QStringLiteral("%1,%2: %3").arg(r).arg(c).arg(text);
        }
    return cut;
}

}  // namespace grid::testing
