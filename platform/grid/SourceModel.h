#pragma once

// Inside the grid: the bound kind, a window on a DataSource that asks only for the cells Qt draws.
#include "DataSource.h"
#include "GridModel.h"

namespace grid {

class SourceModel : public GridModel {
public:
    using GridModel::GridModel;

    void setSource(DataSource* source);
    DataSource* source() const { return source_; }
    // Takes the source's counts again after it re-ran its query.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Qt's type-to-find walks every row; a bound grid may hold more rows than anyone should read.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    QString text(int row, int column) const override;
    bool isChecked(int row, int column) const override;

protected:
    QString defaultCaption(int column) const override;

private:
    bool contains(int row, int column) const;
    bool isTick(int column, const QVariant& value) const;

    DataSource* source_ = nullptr;
    // The counts as of the last reset: the views must not see them change between resets.
    int rows_ = 0;
    int columns_count_ = 0;
};

}  // namespace grid
