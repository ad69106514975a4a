#pragma once

// Inside the grid: the cells of the unbound kind. Columns are logical indexes here.
#include "platform/grid/GridModel.h"

#include <QColor>
#include <QIcon>
#include <QStringList>

namespace grid {

class CellModel : public GridModel {
public:
    using GridModel::GridModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString text(int row, int column) const override;
    bool isChecked(int row, int column) const override;

    void setText(int row, int column, const QString& text);
    void setCheckable(int row, int column, bool on);
    // Text colour of a cell; an invalid colour is the view's default.
    void setForeColor(int row, int column, const QColor& color);
    QColor foreColor(int row, int column) const;
    // Background, weight, alignment and a picture at the right edge of a cell (defaults: the view's).
    void setBackColor(int row, int column, const QColor& color);
    QColor backColor(int row, int column) const;
    void setBold(int row, int column, bool bold);
    bool bold(int row, int column) const;
    void setAlignment(int row, int column, Qt::Alignment alignment);  // 0: the view's
    Qt::Alignment alignment(int row, int column) const;
    void setPicture(int row, int column, const QIcon& picture);
    void setRowCount(int n);
    void appendColumns(int count);
    void removeColumn(int column);
    void insertRow(int row, const QStringList& texts);  // texts by logical column
    void removeRow(int row);
    void moveRow(int from, int to);
    void clear();

private:
    struct Cell {
        QString text;
        bool checkable = false;
        bool checked = false;
        QColor fore;
        QColor back;
        bool bold = false;
        Qt::Alignment alignment;
        QIcon picture;
    };

    bool contains(int row, int column) const;
    void changed(int row, int column, int role);
    bool checkable(int row, int column) const;

    QList<QList<Cell>> rows_;
    int columns_count_ = 0;
};

}  // namespace grid
