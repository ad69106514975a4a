#pragma once

#include "platform/grid/FlexGrid.h"

// The wizard's field grid: a grid whose loaded rows (column 9 set) show in a colour of their own.
class FieldGrid : public grid::FlexGrid {
public:
    using grid::FlexGrid::FlexGrid;

    static constexpr int kLoadedMark = 9;

    bool isLoaded(int row) const { return row >= 0 && row < rows() && !textMatrix(row, kLoadedMark).isEmpty(); }
    // Adds a row to the selection, or takes it out, leaving the current row where it is.
    void setRowSelected(int row, bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
};
