#pragma once

#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"

#include <QStringList>

// The widest a list column opens to fit its texts: a long memo must not push the rest out of view.
constexpr int kMaxFittedTwips = 4500;

// The light-green, read-only job list grid of the send box and the send log.
inline grid::FlexGrid* makeJobListGrid(QWidget* parent, const QString& name) {
    auto* g = forms::named(new grid::FlexGrid(parent), name);
    g->setStyleSheet(QStringLiteral("QTableView { background-color: rgb(240, 255, 240); }"));
    return g;
}

// Appends a row of texts in column order; a tab or line break in a value stays in its cell.
inline int appendGridRow(grid::FlexGrid& g, const QStringList& texts) {
    const int row = g.rows();
    g.setRows(row + 1);
    for (int c = 0; c < texts.size() && c < g.cols(); ++c) g.setTextMatrix(row, c, texts.at(c));
    return row;
}
