#pragma once

#include <QString>
#include <QVariant>

namespace grid {

// Rows that a bound grid shows without holding them: the grid asks for what it draws.
// Values: an invalid QVariant is Null; a bool shows as a tick box when the column is a check column.
// The calls may throw (std::exception). What the grid asks while it draws never leaves the grid: the cell
// shows empty and the grid reports the failure once (FlexGrid::sourceError). refresh() and columnCount()
// at binding or refresh time throw to the caller of setDataSource or refresh.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
    // Stores a value the user changed in a cell (a tick box); false when it cannot be stored.
    virtual bool setValue(int row, int column, const QVariant& value) = 0;
    // Runs the query again; the grid shows the new rows afterwards.
    virtual void refresh() = 0;
};

}  // namespace grid
