#pragma once

#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QTest>

// Row drags as the user makes them, through the grid's viewport: for the tests of the grid and of the
// windows that let their rows be dragged.
namespace grid::testing {

// A point at the left edge of the grid's first shown column, half way down the row.
inline QPoint rowPoint(const FlexGrid& g, int row) {
    return {4, g.rowViewportPosition(row) + g.rowHeight(row) / 2};
}

// Where a drop puts the dragged rows before the row now at gap (the upper edge of that row), or, with
// gap the row count, after the last row (its lower edge).
inline QPoint gapPoint(const FlexGrid& g, int gap) {
    if (gap < g.rows()) return {4, g.rowViewportPosition(gap) + 2};
    return {4, g.rowViewportPosition(g.rows() - 1) + g.rowHeight(g.rows() - 1) - 2};
}

// Pressed on row, moved past the drag distance and on to `to`, released there (viewport coordinates).
inline void dragRow(FlexGrid& g, int row, QPoint to) {
    QWidget* v = g.viewport();
    const QPoint from = rowPoint(g, row);
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    const QPoint step(QApplication::startDragDistance() + 1, 0);  // sideways: the row under the mouse stays
    QTest::mouseMove(v, from + step);
    QTest::mouseMove(v, to);
    QTest::mouseRelease(v, Qt::LeftButton, {}, to);
}

}  // namespace grid::testing
