#pragma once

#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridHeader.h"

#include <QHeaderView>
#include <QStringList>
#include <QWidget>

// For the tests of the windows: which column captions of a window's grids show cut ("…").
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

}  // namespace grid::testing
