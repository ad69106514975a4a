#pragma once

#include "FlexGrid.h"

#include <QStringList>

// Appends a row of texts in column order; a tab or line break in a value stays in its cell.
inline int appendGridRow(grid::FlexGrid& g, const QStringList& texts) {
    const int row = g.rows();
    g.setRows(row + 1);
    for (int c = 0; c < texts.size() && c < g.cols(); ++c) g.setTextMatrix(row, c, texts.at(c));
    return row;
}
