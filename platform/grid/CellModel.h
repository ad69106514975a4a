#pragma once

// Inside the grid: the cells of the unbound kind. Columns are logical indexes here.
#include "platform/grid/GridModel.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <vector>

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
    // A cell's looks, rarely set: kept once in a table and shared by every cell that looks the same, so a
    // cell costs its text and a small index.
    struct Style {
        QColor fore;
        QColor back;
        bool bold = false;
        Qt::Alignment alignment;
        QIcon picture;
        bool operator==(const Style& other) const;  // the same colours, weight, alignment and icon
        friend size_t qHash(const Style& s, size_t seed) {
            return qHashMulti(seed, quint64(s.fore.rgba64()), quint64(s.back.rgba64()), s.bold, int(s.alignment),
                              s.picture.cacheKey());
        }
    };
    struct Cell {
        QString text;
        quint32 style = 0;  // index into styles_; 0 is the view's defaults
        bool checkable = false;
        bool checked = false;
    };

    bool contains(int row, int column) const;
    void changed(int row, int column, int role);
    bool checkable(int row, int column) const;
    size_t at(int row, int column) const { return size_t(rows_[size_t(row)]) * size_t(columns_count_) + size_t(column); }
    const Cell& cell(int row, int column) const { return cells_[at(row, column)]; }
    Cell& cell(int row, int column) { return cells_[at(row, column)]; }
    const Style& style(int row, int column) const { return styles_[cell(row, column).style]; }
    template <typename Change>
    void restyle(int row, int column, Change change);
    quint32 styleIndex(const Style& style);
    void resetStyles();
    quint32 takeSlot();
    void freeSlot(quint32 slot);
    void keepSlotsTight();
    void compact(int columns, int dropped);

    // Cells are kept in slots of columns_count_ cells each, in no particular order; rows_ names each row's
    // slot. A row inserted, removed or moved shifts 4 bytes a row, never the cells; a removed row's slot is
    // emptied and given to the next row added.
    std::vector<Cell> cells_;
    std::vector<quint32> rows_;   // the slot of each row, in row order
    std::vector<quint32> free_;   // emptied slots
    quint32 slots_ = 0;           // slots in cells_
    int columns_count_ = 0;
    std::vector<Style> styles_{Style()};
    QHash<Style, quint32> style_index_;  // a style -> its index in styles_
};

}  // namespace grid
