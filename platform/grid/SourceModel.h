#pragma once

// Inside the grid: the bound kind, a window on a DataSource that asks only for the cells Qt draws.
#include "platform/grid/DataSource.h"
#include "platform/grid/GridModel.h"

#include <QSet>

namespace grid {

class SourceModel : public GridModel {
    Q_OBJECT
public:
    using GridModel::GridModel;

    void setSource(DataSource* source);
    DataSource* source() const { return source_; }
    // Takes the source's counts again after it re-ran its query.
    void reload();
    // The source took these rows (ascending, each once) out itself: they leave the views as removed rows,
    // the others keeping their selection and the views their layout. False, with nothing done, for rows it
    // does not hold, or in more than kMostRuns runs of neighbouring rows: Qt's header walks every row once
    // for each run removed, and past that one reset costs less.
    bool dropRows(const QList<int>& rows);
    static constexpr int kMostRuns = 2;
    // The source added a row at `row` itself: it comes in as an inserted row, the others keeping their
    // selection. False, with nothing done, for a place past the end.
    bool addRow(int row);
    // The source changed the rows first..last itself (their count unchanged): they are drawn again.
    void rowsChanged(int first, int last);
    // Whether the source failed since it was set or reloaded, and why (the first failure).
    bool failed() const { return failed_; }
    const QString& failure() const { return failure_; }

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

Q_SIGNALS:
    // The source failed: once per setSource or reload, from the event loop (never inside a paint).
    void sourceFailed(const QString& reason);

protected:
    QString defaultCaption(int column) const override;

private:
    bool contains(int row, int column) const;
    bool isTick(int column, const QVariant& value) const;
    // The value of a cell; Null when the source fails, which then is not asked for that row again.
    QVariant valueAt(int row, int column) const;
    // Runs a call into the source: what it throws stays here, noted as the failure.
    template <typename T, typename Call>
    T guarded(T fallback, Call call) const;
    void fail(const QString& reason) const;

    DataSource* source_ = nullptr;
    // The counts as of the last reset: the views must not see them change between resets.
    int rows_ = 0;
    int columns_count_ = 0;
    // What failed since the last reset. Qt asks from paints and const calls, so this is mutable.
    mutable bool failed_ = false;
    mutable QString failure_;
    mutable QSet<int> failedRows_;
    unsigned resets_ = 0;  // a report queued before a reset is dropped
};

}  // namespace grid
