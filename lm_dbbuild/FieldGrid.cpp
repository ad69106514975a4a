/*
 * Paints the field grid's loaded rows in a light blue and selects or deselects whole rows. The
 * fill is drawn before the base class paints, so cell text and the selection highlight show on top
 * of it.
 */
#include "lm_dbbuild/FieldGrid.h"

#include <QItemSelectionModel>
#include <QPainter>

namespace {
const QColor kLoadedBackground(192, 192, 255);
}

void FieldGrid::setRowSelected(int row, bool on) {
    // A row out of range, or a grid with no columns, is ignored.
    if (row < 0 || row >= rows() || cols() == 0) return;
    // One range covering columns 0 to cols()-1, so the whole row changes together.
    const QItemSelection whole(model()->index(row, 0), model()->index(row, cols() - 1));
    selectionModel()->select(whole, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void FieldGrid::paintEvent(QPaintEvent* event) {
    {
        // Under the cells, which draw no background of their own (a selection still shows on top).
        QPainter painter(viewport());
        for (int r = 0; r < rows(); ++r) {
            if (!isLoaded(r)) continue;
            // Only columns 1 to 8 are filled; column 0 and the loaded-mark column 9 keep the
            // grid's own look.
            for (int c = 1; c <= 8 && c < cols(); ++c) {
                if (colHidden(c)) continue;
                painter.fillRect(visualRect(model()->index(r, c)), kLoadedBackground);
            }
        }
    }
    grid::FlexGrid::paintEvent(event);
}
